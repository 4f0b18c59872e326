#include "shape/dbf.h"

#include "common/error.h"
#include "common/textfile.h"

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace {

// shapelib reports its own failures through this hook; ours come from the return values.
void quietError(const char*) {}

// File access for shapelib: read only, through a 1 MB block buffer. shapelib seeks before every
// record; with stdio each seek is a system call, here it only moves a position.
struct BlockFile {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    std::uint64_t bufStart = 0;
    std::size_t bufLen = 0;
    std::vector<char> buf;
};

BlockFile* blockFile(SAFile f) {
    return reinterpret_cast<BlockFile*>(f);
}

SAFile blockOpen(const char* name, const char* access) {
    if (access[0] != 'r' || std::strchr(access, '+') || std::strchr(access, 'w'))
        return nullptr; // tables are only read
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Owned by shapelib until it calls blockClose.
    auto* f = new BlockFile;
    f->fd = fd;
    f->size = static_cast<std::uint64_t>(st.st_size);
    f->buf.resize(1u << 20);
    return reinterpret_cast<SAFile>(f);
}

SAOffset blockRead(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    BlockFile* f = blockFile(file);
    if (size == 0 || nmemb == 0 || nmemb > std::numeric_limits<SAOffset>::max() / size)
        return 0;
    const std::uint64_t want = static_cast<std::uint64_t>(size) * nmemb;
    char* out = static_cast<char*>(p);
    std::uint64_t done = 0;
    while (done < want) {
        if (f->pos >= f->bufStart && f->pos < f->bufStart + f->bufLen) {
            const auto at = static_cast<std::size_t>(f->pos - f->bufStart);
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(f->bufLen - at, want - done));
            std::memcpy(out + done, f->buf.data() + at, n);
            f->pos += n;
            done += n;
            continue;
        }
        if (f->pos >= f->size)
            break;
        const ssize_t got =
            ::pread(f->fd, f->buf.data(), f->buf.size(), static_cast<off_t>(f->pos));
        if (got <= 0)
            break;
        f->bufStart = f->pos;
        f->bufLen = static_cast<std::size_t>(got);
    }
    return static_cast<SAOffset>(done / size);
}

SAOffset blockWrite(void*, SAOffset, SAOffset, SAFile) {
    return 0;
}

SAOffset blockSeek(SAFile file, SAOffset offset, int whence) {
    BlockFile* f = blockFile(file);
    switch (whence) {
    case SEEK_SET:
        f->pos = offset;
        return 0;
    case SEEK_CUR:
        f->pos += offset;
        return 0;
    case SEEK_END:
        f->pos = f->size + offset;
        return 0;
    default:
        return static_cast<SAOffset>(-1);
    }
}

SAOffset blockTell(SAFile file) {
    return static_cast<SAOffset>(blockFile(file)->pos);
}
int blockFlush(SAFile) {
    return 0;
}

int blockClose(SAFile file) {
    BlockFile* f = blockFile(file);
    const int rc = ::close(f->fd);
    delete f;
    return rc;
}

int noRemove(const char*) {
    return -1;
}

} // namespace

namespace {

// A stored text without the pad blanks (or NULs) after it.
std::string_view withoutPad(std::string_view value) {
    std::size_t n = value.size();
    // Eight blanks at a time while there are, then byte by byte.
    static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (n >= 8 && std::memcmp(value.data() + n - 8, kBlanks, 8) == 0)
        n -= 8;
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\0'))
        --n;
    return value.substr(0, n);
}

// Plain ASCII reads the same in every code page: copied as it is.
void appendCellText(std::string& out, std::string_view bytes, CodePage cp) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        out.append(bytes);
    else
        appendUtf8(out, bytes, cp);
}

} // namespace

struct AttributeTable::Source {
    explicit Source(const std::filesystem::path& path) : reader(path) {}
    DbfReader reader;
    AttributeTable window; // rows first to first + its row count - 1
    int first = -1;
};

AttributeTable::AttributeTable() = default;
AttributeTable::~AttributeTable() = default;
AttributeTable::AttributeTable(AttributeTable&&) noexcept = default;
AttributeTable& AttributeTable::operator=(AttributeTable&&) noexcept = default;

void AttributeTable::openRows(const std::filesystem::path& path, int rows) {
    clear();
    auto source = std::make_unique<Source>(path);
    fields_ = source->reader.fields();
    rows_ = std::clamp(rows, 0, source->reader.recordCount());
    source_ = std::move(source);
}

std::string_view AttributeTable::sourceCell(int row, int field) const {
    Source& s = *source_;
    if (row < s.first || row >= s.first + s.window.rowCount()) {
        // The window starts a little before the row, so that reading backwards (the window's
        // list shows the last record first) and forwards both find the next rows held.
        const int first = std::max(0, std::min(row - kWindowRows / 4, rows_ - kWindowRows));
        const int end = std::min(rows_, first + kWindowRows);
        s.window.setFields(fields_);
        s.first = first;
        for (int r = first; r < end; ++r) {
            try {
                s.reader.readRecord(r, s.window);
            } catch (const std::exception&) {
                // The record is no longer there (the file changed): a row of empty cells.
                for (std::size_t f = 0; f < fields_.size(); ++f)
                    s.window.addCell({}, CodePage::Cp1252);
                s.window.endRow();
            }
        }
    }
    return s.window.cell(row - s.first, field);
}

void AttributeTable::clear() {
    source_.reset();
    fields_.clear();
    text_.clear();
    offsets_.assign(1, 0);
    rows_ = 0;
}

void AttributeTable::setFields(std::vector<DbfField> fields) {
    clear();
    fields_ = std::move(fields);
}

void AttributeTable::reserveRows(std::size_t rows) {
    offsets_.reserve(rows * fields_.size() + 1);
    // Room for the cells as stored (plain ASCII keeps its length): pages are only taken as the
    // text fills them, and the text is not copied as it grows.
    std::size_t width = 0;
    for (const DbfField& f : fields_)
        width += static_cast<std::size_t>(std::max(f.size, 0));
    text_.reserve(std::min<std::size_t>(rows * width, std::numeric_limits<std::uint32_t>::max()));
}

void AttributeTable::addCell(std::string_view bytes, CodePage cp) {
    appendCellText(text_, bytes, cp);
    if (text_.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error("the attribute table holds more than 4 GB of text");
    offsets_.push_back(static_cast<std::uint32_t>(text_.size()));
}

DbfReader::DbfReader(const std::filesystem::path& path) : path_(path) {
    // shapelib also takes the upper-case extension; find the file it will open.
    std::error_code ec;
    std::filesystem::path actual = path;
    if (!std::filesystem::is_regular_file(actual, ec)) {
        actual.replace_extension(".DBF");
        if (!std::filesystem::is_regular_file(actual, ec))
            throw Error(fileMessage(path, "no attribute table there"));
    }
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = blockOpen;
    hooks.FRead = blockRead;
    hooks.FWrite = blockWrite;
    hooks.FSeek = blockSeek;
    hooks.FTell = blockTell;
    hooks.FFlush = blockFlush;
    hooks.FClose = blockClose;
    hooks.Remove = noRemove;
    hooks.Error = quietError;
    const DBFHandle dbf = DBFOpenLL(actual.c_str(), "rb", &hooks);
    if (!dbf)
        throw Error(fileMessage(path, "not a readable dBASE table"));
    handle_.reset(dbf);

    // Check the table's own description against the bytes present before trusting it.
    const auto fileSize = std::filesystem::file_size(actual, ec);
    const int fieldCount = DBFGetFieldCount(dbf);
    for (int f = 0; f < fieldCount; ++f) {
        const long long end = static_cast<long long>(dbf->panFieldOffset[f]) + dbf->panFieldSize[f];
        if (dbf->panFieldOffset[f] < 1 || dbf->panFieldSize[f] < 0 || end > dbf->nRecordLength) {
            throw Error(
                fileMessage(path, "field " + std::to_string(f + 1) + " lies outside the record"));
        }
    }
    records_ = DBFGetRecordCount(dbf);
    if (records_ < 0)
        records_ = 0;

    const char* cpg = DBFGetCodePage(dbf); // the .cpg text, "LDID/n", or none
    codePage_ = cpg ? codePageFromName(cpg) : CodePage::Cp1252;

    for (int f = 0; f < fieldCount; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf, f, name, &width, &decimals);
        fields_.push_back({toUtf8(name, codePage_), width});
        types_.push_back(DBFGetNativeFieldType(dbf, f));
    }
    // Records the file really holds: the most worth making room for in advance.
    present_ = 0;
    if (!ec && dbf->nRecordLength > 0) {
        present_ = records_;
        const auto head = static_cast<std::uintmax_t>(dbf->nHeaderLength);
        const auto fit = fileSize > head
                             ? (fileSize - head) / static_cast<std::uintmax_t>(dbf->nRecordLength)
                             : 0;
        if (fit < static_cast<std::uintmax_t>(present_))
            present_ = static_cast<int>(fit);
    }
}

void DbfReader::Closer::operator()(void* handle) const {
    DBFClose(static_cast<DBFHandle>(handle));
}

void DbfReader::close() {
    handle_.reset();
}

std::string_view DbfReader::peekText(int i, int field) {
    const auto dbf = static_cast<DBFHandle>(handle_.get());
    if (!dbf || i < 0 || i >= records_ || field < 0 || field >= static_cast<int>(types_.size()) ||
        types_[static_cast<std::size_t>(field)] != 'C')
        return {};
    const char* tuple = DBFReadTuple(dbf, i);
    if (!tuple)
        return {};
    const std::string_view value(tuple + dbf->panFieldOffset[field],
                                 static_cast<std::size_t>(dbf->panFieldSize[field]));
    return withoutPad(value);
}

const char* DbfReader::tuple(int i) {
    const auto dbf = static_cast<DBFHandle>(handle_.get());
    const char* t = dbf ? DBFReadTuple(dbf, i) : nullptr;
    if (!t)
        throw Error(fileMessage(path_, "record " + std::to_string(i + 1) +
                                           ": cannot be read (the table is cut short)"));
    return t;
}

std::string_view DbfReader::value(const char* tuple, int i, int f) {
    const auto dbf = static_cast<DBFHandle>(handle_.get());
    std::string_view value;
    bool null;
    if (types_[static_cast<std::size_t>(f)] == 'C') {
        // Text as stored, without the pad blanks (or NULs) after it; all blank is null.
        value = std::string_view(tuple + dbf->panFieldOffset[f],
                                 static_cast<std::size_t>(dbf->panFieldSize[f]));
        value = withoutPad(value);
        null = value.empty();
    } else {
        null = DBFIsAttributeNULL(dbf, i, f);
        if (!null) {
            const char* s = DBFReadStringAttribute(dbf, i, f);
            value = s ? std::string_view(s) : std::string_view();
        }
    }
    if (null)
        value = f == 0 ? "0" : "";
    return value;
}

void DbfReader::readCell(int i, int field, std::string& out) {
    const char* t = tuple(i);
    out.clear();
    if (field >= 0 && field < static_cast<int>(fields_.size()))
        appendCellText(out, value(t, i, field), codePage_);
}

void DbfReader::readRecord(int i, AttributeTable& table) {
    const char* t = tuple(i);
    const int n = static_cast<int>(fields_.size());
    for (int f = 0; f < n; ++f)
        table.addCell(value(t, i, f), codePage_);
    table.endRow();
}

} // namespace gw
