// Reading the attribute table of a shapefile into the attribute list, the per-record classes
// and the class list.

#include "common/error.h"
#include "common/numtext.h"
#include "shape/classlist.h"
#include "shape/convshp.h"

#include <algorithm>
#include <exception>

namespace gw {

std::filesystem::path besidePath(const std::string& currentFile, std::string_view extension) {
    // The first "." of the file name, not of the whole path: folders such as "./" or
    // "~/.local/maps" hold dots of their own.
    const auto slash = currentFile.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = currentFile.find('.', nameStart);
    std::string base = dot == std::string::npos ? currentFile : currentFile.substr(0, dot);
    base += extension;
    return std::filesystem::path(base);
}

std::filesystem::path tablePath(const std::string& currentFile) {
    return besidePath(currentFile, ".dbf");
}

void readAttributeTable(AppState& state, ShapeState& shape, Host& host) {
    if (state.currentFile.size() > 2) {
        scanAttributeTable(tablePath(state.currentFile), shape, host);
        host.hideBusy();
    } else {
        host.message("Can't find dbf");
    }
}

namespace {

// Clears readingTable however the reading ends.
struct BusyFlag {
    explicit BusyFlag(bool& f) : flag(f) { flag = true; }
    ~BusyFlag() { flag = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    bool& flag;
};

} // namespace

void scanAttributeTable(const std::filesystem::path& path, ShapeState& shape, Host& host) {
    if (shape.readingTable)
        return;
    host.clearStop();
    host.showProgressBar(true);
    shape.classes.clear();
    BusyFlag busy(shape.readingTable);

    // The table is read where it stands, once for the class list; its rows are read again from
    // the file when they are asked for (the conversion, the attribute list), so memory does not
    // grow with the number of records.
    host.showBusy();
    shape.classList.clear();
    shape.table.clear();
    long long i = 1;
    try {
        ClassListIndex classIndex(shape.classList); // gone before the class entries are made
        DbfReader reader(path);
        host.reportProgress(5);
        const int records = reader.recordCount();
        // The class is the second field's text (none in a table of one field).
        const bool hasClass = reader.fields().size() > 1;
        if (hasClass) // room for every record's class: pages are only taken as it fills
            shape.classList.reserve(static_cast<std::size_t>(reader.recordsPresent()) *
                                    (static_cast<std::size_t>(reader.fields()[1].size) + 1));
        std::string cls;
        try {
            for (int r = 0; r < records; ++r) {
                reader.readCell(r, hasClass ? 1 : -1, cls);
                // The next record's class is fetched while this one is looked up.
                if (hasClass && r + 1 < records)
                    classIndex.prefetch(reader.peekText(r + 1, 1));
                // Added when no piece of the list is the class already (index: same answers as
                // a search of the whole list, without reading it again for every record).
                if (!classIndex.contains(cls))
                    classIndex.add(cls);
                ++i;
                if (host.stopRequested())
                    break;
            }
        } catch (const std::exception& e) {
            host.message(e.what());
        }
        reader.close();
        shape.table.openRows(path, static_cast<int>(i - 1)); // lvclear, lvheads
    } catch (const std::exception& e) {
        host.message(e.what());
    }

    shape.recordCount = i;
    host.reportProgress(10);
    host.hideBusy();
    shape.readingTable = false;

    if (!shape.classList.empty()) {
        // The pieces between the commas (as splitView gives them), without a list of them all.
        const std::string_view list = shape.classList;
        shape.classes.reserve(static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) +
                              1);
        for (std::size_t start = 0;;) {
            const std::size_t comma = list.find(',', start);
            const std::string_view piece = list.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (!trimBlanks(piece).empty())
                shape.classes.emplace_back(piece);
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    host.yield();
}

} // namespace gw
