/*
 * Parses a line-based preset text into TablePreset records and applies them to attribute table
 * rows. parsePresetText splits the text into lines and feeds each one to a Parser, which keeps the
 * current product, source and folders and at most one open table. Product, folder and table lines
 * close the open table through finishTable, which requires it to have fields, a kind, rules and a
 * source. Any error throws a Fault that parsePresetText catches, leaving the caller's vector
 * untouched. Afterwards, ruleFor picks the first rule whose conditions all match a row, and
 * labelFor builds the first label alternative whose fields are all filled.
 */
#include "shape/preset.h"

#include "common/numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

std::string_view kindName(PresetKind kind) {
    switch (kind) {
    case PresetKind::Area:
        return "area";
    case PresetKind::Line:
        return "line";
    case PresetKind::Point:
        return "point";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// The shapefile shape type codes: 5 polygon, 3 polyline, 1 point; -1 for anything else.
int kindShapeType(PresetKind kind) {
    switch (kind) {
    case PresetKind::Area:
        return 5;
    case PresetKind::Line:
        return 3;
    case PresetKind::Point:
        return 1;
    }
    return -1;
}

bool validGarminType(PresetKind kind, long type) {
    // Types from 0x10000 to 0x1ffff are accepted for every kind.
    if (type >= 0x10000 && type <= 0x1ffff)
        return true;
    switch (kind) {
    case PresetKind::Line:
        return type >= 0x01 && type <= 0x3f;
    case PresetKind::Area:
        return type >= 0x01 && type <= 0x7f;
    case PresetKind::Point:
        // A point type's high byte must be at most 0x7f and its low byte at most 0x1f: 0x2f06
        // passes, 0x2f20 does not.
        return type >= 0x0001 && (type >> 8) <= 0x7f && (type & 0xff) <= 0x1f;
    }
    return false;
}

std::string garminTypeText(PresetKind kind, long type) {
    char buf[16];
    // Example: extended 0x10101 gives "0x10101", point 0x2f06 gives "0x2f06", line type 0x1 gives
    // "0x01".
    const int width = type >= 0x10000 ? 5 : kind == PresetKind::Point ? 4 : 2;
    std::snprintf(buf, sizeof buf, "0x%0*lx", width, type);
    return buf;
}

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return toLower(a) == toLower(b);
}

// A number when the whole (trimmed) text is one.
bool asNumber(std::string_view text, double& value) {
    if (text.empty())
        return false;
    // std::from_chars rejects a leading '+', so one is dropped first.
    if (text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "5 km" is not a number.
    return ec == std::errc() && end == text.data() + text.size();
}

bool valueMatches(std::string_view cell, const PresetCondition& c) {
    cell = trimBlanks(cell);
    // A "*" condition matches any cell that is not blank.
    if (c.any)
        return !cell.empty();
    if (cell == c.value)
        return true;
    double a, b;
    // Falls back to numeric equality, so a cell "05" or "5.0" matches the value 5.
    return asNumber(cell, a) && asNumber(c.value, b) && a == b;
}

// Highway symbol names, used both by label filters and by a rule's shield word.
constexpr struct {
    std::string_view name;
    int code;
} kSymbols[] = {
    {"interstate", 0x2a}, {"shield", 0x2b}, {"round", 0x2c},
    {"hbox", 0x2d},       {"box", 0x2e},    {"oval", 0x2f},
};

// The parser of one file: every fault throws a Fault with its message.
struct Fault {
    std::string what;
};

class Parser {
public:
    Parser(const fs::path& file, std::vector<TablePreset>& out) : file_(file), out_(out) {}

    // Handles one line; number_ is set first so every fault raised below names this line.
    void line(std::string_view raw, int number) {
        number_ = number;
        // Tabs are blanks throughout, so a tab never becomes part of a name or a value.
        blanked_.assign(raw);
        // The string_views below point into blanked_ and are valid only until the next call.
        std::replace(blanked_.begin(), blanked_.end(), '\t', ' ');
        std::string_view text = trimBlanks(stripComment(blanked_));
        if (text.empty())
            return;
        const auto space = text.find_first_of(" \t");
        const std::string_view word = text.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : trimBlanks(text.substr(space));
        if (word == "product") {
            need(!rest.empty(), "product needs a name");
            finishTable();
            // A product line resets source and folders, so each product needs its own source line
            // before its tables.
            product_ = std::string(rest);
            source_.clear();
            folders_.clear();
        } else if (word == "folder") {
            need(!product_.empty(), "folder comes before any product line");
            finishTable();
            folders_ = words(rest);
            need(!folders_.empty(), "folder needs the words of the product's download folder");
        } else if (word == "source") {
            need(!rest.empty(), "source needs the document it was taken from");
            // A source line does not close the open table; that table keeps the source it copied
            // when it opened.
            source_ = std::string(rest);
        } else if (word == "table") {
            need(!product_.empty(), "table comes before any product line");
            need(!rest.empty(), "table needs a name");
            finishTable();
            // A new table copies the product, source and folders in force at this line.
            current_ = TablePreset{};
            current_.product = product_;
            current_.source = source_;
            current_.folders = folders_;
            current_.table = std::string(rest);
            current_.file = file_;
            open_ = true;
            // Kept so faults found when the table is closed name its table line.
            tableLine_ = number;
        } else if (word == "theme") {
            needTable();
            current_.themes = words(rest);
            need(!current_.themes.empty(), "theme needs the file themes of the table");
        } else if (word == "fields") {
            needTable();
            // Rules and labels hold the places of the fields they name: a second list would
            // leave them pointing at other columns.
            need(current_.rules.empty() && current_.label.empty() && current_.label2.empty(),
                 "a second fields line after rules or labels of table " + current_.table +
                     " (a table has one fields line, before its labels and rules)");
            current_.fields = words(rest);
            need(!current_.fields.empty(), "fields needs the field names");
        } else if (word == "kind") {
            needTable();
            if (rest == "area")
                current_.kind = PresetKind::Area;
            else if (rest == "line")
                current_.kind = PresetKind::Line;
            else if (rest == "point")
                current_.kind = PresetKind::Point;
            else
                fail("kind must be area, line or point, not '" + std::string(rest) + "'");
            // A later kind line overrides this one.
            kindSet_ = true;
        } else if (word == "label" || word == "label2") {
            needTable();
            needFields();
            (word == "label" ? current_.label : current_.label2) = alternatives(rest);
        } else if (text.find('[') != std::string_view::npos) {
            needTable();
            needFields();
            need(kindSet_, "a rule comes before the kind line");
            current_.rules.push_back(rule(text));
        } else {
            fail("unknown line '" + std::string(text) + "'");
        }
    }

    // Must be called after the last line to close the final table.
    void finish() {
        finishTable();
        if (out_.empty())
            throw Fault{"no table in the file"};
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Fault{"line " + std::to_string(number_) + ": " + what};
    }
    void need(bool ok, const std::string& what) const {
        if (!ok)
            fail(what);
    }
    void needTable() const { need(open_, "this line comes before any table line"); }
    void needFields() const { need(!current_.fields.empty(), "this line comes before fields"); }

    static std::vector<std::string> words(std::string_view text) {
        std::vector<std::string> out;
        for (auto w : splitView(text, " "))
            if (!trimBlanks(w).empty())
                out.emplace_back(trimBlanks(w));
        return out;
    }

    void finishTable() {
        if (!open_)
            return;
        open_ = false;
        // Faults from these checks report the table's own line, not the line that closed it.
        number_ = tableLine_;
        need(!current_.fields.empty(), "table " + current_.table + " has no fields line");
        need(kindSet_, "table " + current_.table + " has no kind line");
        need(!current_.rules.empty(), "table " + current_.table + " has no rules");
        need(!current_.source.empty(),
             "product " + current_.product + " has no source line before this table");
        // The moved-from current_ is replaced at the next table line; kindSet_ is reset here.
        out_.push_back(std::move(current_));
        kindSet_ = false;
    }

    // The text before a "#" that starts the line or follows a blank, outside quotes and
    // brackets (so "colour #06B1CA" inside a rule's brackets stays).
    static std::string_view stripComment(std::string_view s) {
        // Single quotes toggle quoting: in "A='x #y' [0x01] # note" only " # note" is cut off.
        bool quoted = false;
        int depth = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '\'')
                quoted = !quoted;
            else if (!quoted && c == '[')
                ++depth;
            else if (!quoted && c == ']' && depth > 0)
                --depth;
            else if (!quoted && depth == 0 && c == '#' &&
                     (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
                return s.substr(0, i);
        }
        return s;
    }

    // Names match case-insensitively, and the first match gives the column position used by
    // conditions and labels.
    int fieldIndex(std::string_view name) const {
        for (std::size_t i = 0; i < current_.fields.size(); ++i)
            if (sameName(current_.fields[i], name))
                return static_cast<int>(i);
        fail("field " + std::string(name) + " is not among the table's fields");
    }

    // '...' | '...': each a template of text and ${FIELD} or ${FIELD|highway-symbol:NAME}.
    std::vector<LabelTemplate> alternatives(std::string_view text) {
        std::vector<LabelTemplate> out;
        std::size_t i = 0;
        for (;;) {
            while (i < text.size() && text[i] == ' ')
                ++i;
            // Example: "'${NAME}' | '${REF}'" gives two alternatives; a template cannot contain a
            // quote.
            need(i < text.size() && text[i] == '\'', "a label is one or more '...' joined by |");
            const auto close = text.find('\'', i + 1);
            need(close != std::string_view::npos, "a label's ' is not closed");
            out.push_back(labelTemplate(text.substr(i + 1, close - i - 1)));
            i = close + 1;
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i == text.size())
                return out;
            need(text[i] == '|', "a label is one or more '...' joined by |");
            ++i;
        }
    }

    // Literal runs become pieces with field -1 and symbol 0. Example: "A${REF|highway-symbol:box}"
    // gives "A", then REF with code 0x2e.
    LabelTemplate labelTemplate(std::string_view t) {
        LabelTemplate out;
        std::size_t i = 0;
        while (i < t.size()) {
            const auto open = t.find("${", i);
            if (open == std::string_view::npos) {
                out.push_back({std::string(t.substr(i)), -1, 0});
                break;
            }
            if (open > i)
                out.push_back({std::string(t.substr(i, open - i)), -1, 0});
            const auto close = t.find('}', open);
            need(close != std::string_view::npos, "a ${ in a label is not closed by }");
            std::string_view inner = t.substr(open + 2, close - open - 2);
            LabelPiece piece;
            const auto bar = inner.find('|');
            if (bar != std::string_view::npos) {
                const std::string_view filter = inner.substr(bar + 1);
                constexpr std::string_view kFilter = "highway-symbol:";
                need(filter.substr(0, kFilter.size()) == kFilter,
                     "the only label filter is highway-symbol, not '" + std::string(filter) + "'");
                piece.symbol = symbolCode(filter.substr(kFilter.size()));
                inner = inner.substr(0, bar);
            }
            piece.field = fieldIndex(trimBlanks(inner));
            out.push_back(piece);
            i = close + 1;
        }
        return out;
    }

    // A rule is conditions joined by &, then brackets, e.g. "HWY=I & REF=* [0x01 level 3 shield
    // interstate]".
    PresetRule rule(std::string_view text) {
        PresetRule r;
        r.line = number_;
        const auto open = text.find('[');
        // The first '[' and the last ']' bound the brackets.
        const auto close = text.rfind(']');
        need(close != std::string_view::npos && close > open, "a rule's [ is not closed by ]");
        need(trimBlanks(text.substr(close + 1)).empty(), "text after a rule's ]");
        for (std::string_view cond : splitConditions(text.substr(0, open))) {
            cond = trimBlanks(cond);
            const auto eq = cond.find('=');
            need(eq != std::string_view::npos && eq > 0,
                 "a condition is FIELD=value, not '" + std::string(cond) + "'");
            PresetCondition c;
            c.field = fieldIndex(trimBlanks(cond.substr(0, eq)));
            std::string_view value = trimBlanks(cond.substr(eq + 1));
            // Quotes allow a value with blanks or an empty value; a quoted '*' still means any,
            // because the check comes after the quotes are removed.
            if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
                value = value.substr(1, value.size() - 2);
            else
                need(!value.empty(), "a condition needs a value (or * for any)");
            c.any = value == "*";
            c.value = std::string(trimBlanks(value));
            r.conditions.push_back(std::move(c));
        }
        need(!r.conditions.empty(), "a rule needs a condition before its [");

        std::vector<std::string_view> words;
        for (auto w : splitView(text.substr(open + 1, close - open - 1), " "))
            if (!trimBlanks(w).empty())
                words.push_back(trimBlanks(w));
        need(!words.empty(), "a rule's brackets need a Garmin type");
        // [none] marks rows of this rule to be left out and takes no other word.
        if (words[0] == "none") {
            need(words.size() == 1, "[none] leaves the record out: nothing may follow none");
            r.leaveOut = true;
            return r;
        }
        r.type = hexNumber(words[0]);
        need(validGarminType(current_.kind, r.type), std::string(words[0]) + " is not a Garmin " +
                                                         std::string(kindName(current_.kind)) +
                                                         " type");
        // After the type, words come in key and value pairs.
        for (std::size_t i = 1; i < words.size(); i += 2) {
            need(i + 1 < words.size(), std::string(words[i]) + " needs a value");
            const std::string_view key = words[i];
            const std::string_view value = words[i + 1];
            if (key == "level") {
                int level = -1;
                const auto [end, ec] =
                    std::from_chars(value.data(), value.data() + value.size(), level);
                need(ec == std::errc() && end == value.data() + value.size() && level >= 0 &&
                         level <= kPresetTopLevel,
                     "level must be 0 (close in) to " + std::to_string(kPresetTopLevel) +
                         " (farthest out), not '" + std::string(value) + "'");
                r.endLevel = level;
            } else if (key == "shield") {
                // The word none gives kNoShield instead of a symbol code.
                r.symbol = value == "none" ? PresetRule::kNoShield : symbolCode(value);
            } else if (key == "colour" || key == "color") {
                r.colour = colour(value);
                r.hasColour = true;
            } else {
                fail("unknown word '" + std::string(key) + "' in a rule's brackets");
            }
        }
        return r;
    }

    int symbolCode(std::string_view name) const {
        for (const auto& s : kSymbols)
            if (s.name == name)
                return s.code;
        fail("unknown highway symbol '" + std::string(name) + "'");
    }

    // Split at "&" outside quotes.
    static std::vector<std::string_view> splitConditions(std::string_view s) {
        // An & inside single quotes stays part of its condition.
        std::vector<std::string_view> out;
        bool quoted = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\'')
                quoted = !quoted;
            else if (s[i] == '&' && !quoted) {
                out.push_back(s.substr(start, i - start));
                start = i + 1;
            }
        }
        out.push_back(s.substr(start));
        return out;
    }

    long hexNumber(std::string_view w) const {
        long v = -1;
        // std::from_chars does not accept the 0x prefix, so the digits after it are parsed alone.
        if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
            const auto [end, ec] = std::from_chars(w.data() + 2, w.data() + w.size(), v, 16);
            if (ec == std::errc() && end == w.data() + w.size())
                return v;
        }
        fail("a Garmin type is written 0x followed by hex digits, not '" + std::string(w) + "'");
    }

    Colour colour(std::string_view w) const {
        unsigned v = 0;
        if (w.size() == 7 && w[0] == '#') {
            // Example: "#06B1CA" gives rgb(6, 177, 202).
            const auto [end, ec] = std::from_chars(w.data() + 1, w.data() + 7, v, 16);
            if (ec == std::errc() && end == w.data() + 7)
                return rgb(static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF),
                           static_cast<int>(v & 0xFF));
        }
        fail("a colour is written #RRGGBB, not '" + std::string(w) + "'");
    }

    fs::path file_;
    // Finished tables are pushed here by finishTable.
    std::vector<TablePreset>& out_;
    std::string product_;
    std::string source_;
    std::vector<std::string> folders_;
    std::string blanked_; // the line being read, its tabs made blanks
    TablePreset current_;
    // True from a table line until the table is closed.
    bool open_ = false;
    bool kindSet_ = false;
    int number_ = 0;
    int tableLine_ = 0;
};

} // namespace

// Counts must be equal and names must match in order, case-insensitively, with the DBF names
// trimmed first.
bool TablePreset::fieldsMatch(const std::vector<DbfField>& tableFields) const {
    if (tableFields.size() != fields.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!sameName(trimBlanks(tableFields[i].name), fields[i]))
            return false;
    return true;
}

// Rules are tried in file order and the first match wins; returns nullptr for a row out of range
// or when no rule matches.
const PresetRule* TablePreset::ruleFor(const AttributeTable& table, int row) const {
    if (row < 0 || row >= table.rowCount())
        return nullptr;
    for (const auto& r : rules) {
        bool all = true;
        for (const auto& c : r.conditions)
            if (!valueMatches(table.cell(row, c.field), c)) {
                all = false;
                break;
            }
        if (all)
            return &r;
    }
    return nullptr;
}

std::string TablePreset::labelFor(const AttributeTable& table, int row, int which,
                                  const PresetRule* rule) const {
    if (row < 0 || row >= table.rowCount())
        return {};
    // which == 1 selects label; any other value selects label2.
    for (const auto& alt : which == 1 ? label : label2) {
        std::string out;
        bool filled = true;
        for (const auto& piece : alt) {
            if (piece.field < 0) {
                out += piece.text;
                continue;
            }
            const std::string_view cell = trimBlanks(table.cell(row, piece.field));
            // One empty referenced field rejects this alternative, and the next one is tried.
            if (cell.empty()) {
                filled = false;
                break;
            }
            // The rule's shield replaces the highway symbol of the pieces that have one.
            const int symbol = piece.symbol && rule && rule->symbol ? rule->symbol : piece.symbol;
            if (symbol > 0) {
                // As mkgmap's highway-symbol filter: the code in front, ";" made "/", no blanks.
                char code[16];
                // Example: symbol 0x2a with cell "I 95;US 1" gives "~[0x2a]I95/US1".
                std::snprintf(code, sizeof code, "~[0x%02x]", symbol);
                out += code;
                for (char ch : cell)
                    if (ch != ' ')
                        out += ch == ';' ? '/' : ch;
            } else {
                out += cell;
            }
        }
        // The result is trimmed; an all-blank result counts as unfilled.
        if (filled && !trimBlanks(out).empty())
            return std::string(trimBlanks(out));
    }
    return {};
}

bool parsePresetText(std::string_view text, const fs::path& file, std::vector<TablePreset>& out,
                     std::string& error) {
    std::vector<TablePreset> tables;
    Parser parser(file, tables);
    try {
        int number = 0;
        std::size_t pos = 0;
        // Using <= lets a final line without a newline, or an empty last line, still reach the
        // parser; lines are numbered from 1.
        while (pos <= text.size()) {
            auto nl = text.find('\n', pos);
            if (nl == std::string_view::npos)
                nl = text.size();
            std::string_view line = text.substr(pos, nl - pos);
            // Drops the CR of CR LF line ends.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            parser.line(line, ++number);
            pos = nl + 1;
        }
        parser.finish();
    } catch (const Fault& f) {
        // The message is prefixed with the file path; out is left as it was.
        error = file.string() + ": " + f.what;
        return false;
    }
    // Tables are appended to out only after the whole file parsed.
    for (auto& t : tables)
        out.push_back(std::move(t));
    return true;
}

} // namespace gw
