#pragma once
// The attribute table (.dbf) of a shapefile, read with shapelib's DBF functions and held as
// UTF-8 text: one byte buffer and one offset per cell, so a million rows stay compact.

#include "shape/codepage.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct DbfField {
    std::string name; // UTF-8
    int size;         // the defined size (width) of the field
};

// Rows in record order (the window shows them last to first), cells as UTF-8 text.
//
// A table is either built in memory (setFields, addCell, endRow) or reads its rows on demand
// from a table file (openRows): then a window of kWindowRows rows around the last row asked for
// is held, whatever the size of the file. A cell's text stays valid while the cells asked for
// after it lie in the same window (the cells of one row always do).
class AttributeTable {
public:
    static constexpr int kWindowRows = 512;

    AttributeTable();
    ~AttributeTable();
    AttributeTable(AttributeTable&&) noexcept;
    AttributeTable& operator=(AttributeTable&&) noexcept;

    int rowCount() const { return rows_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<DbfField>& fields() const { return fields_; }
    std::string_view cell(int row, int field) const {
        if (source_)
            return sourceCell(row, field);
        const std::size_t i =
            static_cast<std::size_t>(row) * fields_.size() + static_cast<std::size_t>(field);
        return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

    // Rows 0 to rows - 1 of the table file `path`, read when they are asked for (rows: at most
    // its record count). Throws gw::Error naming the file when it cannot be opened. A row that
    // can no longer be read (the file changed) gives empty cells.
    void openRows(const std::filesystem::path& path, int rows);
    // True when the rows are read on demand from a file.
    bool onDemand() const { return source_ != nullptr; }

    // Building a table: the fields first, then the cells of each row in field order.
    void clear();
    void setFields(std::vector<DbfField> fields);
    void reserveRows(std::size_t rows);
    // Append a cell whose bytes are in code page cp (decoded to UTF-8 here).
    void addCell(std::string_view bytes, CodePage cp);
    // Close the row (every field must have had its cell).
    void endRow() { ++rows_; }

private:
    struct Source;
    std::string_view sourceCell(int row, int field) const;

    std::vector<DbfField> fields_;
    std::string text_;
    std::vector<std::uint32_t> offsets_{0};
    int rows_ = 0;
    std::unique_ptr<Source> source_; // the file of a table read on demand
};

// One open attribute table. Every failure throws gw::Error naming the file (and the record).
class DbfReader {
public:
    explicit DbfReader(const std::filesystem::path& path);
    DbfReader(const DbfReader&) = delete;
    DbfReader& operator=(const DbfReader&) = delete;

    int recordCount() const { return records_; }
    // Records the file holds bytes for (at most recordCount).
    int recordsPresent() const { return present_; }
    const std::vector<DbfField>& fields() const { return fields_; }
    CodePage codePage() const { return codePage_; }

    // The text of field `field` of record i as readRecord gives it (UTF-8), in place of out's
    // contents (empty for a field the table does not have); throws as readRecord.
    void readCell(int i, int field, std::string& out);
    // Append record i (from 0) to the table as one row: a null first field reads "0", a null
    // later field "" (an all-blank text field is null); text without its trailing pad blanks.
    void readRecord(int i, AttributeTable& table);
    // The stored bytes of text field `field` of record i without the pad blanks after them
    // (no code page applied), to look ahead; empty when the field is no text field or the
    // record cannot be read (readRecord then says why). Valid until the next read.
    std::string_view peekText(int i, int field);

    void close();

private:
    // Record i's stored bytes (throws when it cannot be read).
    const char* tuple(int i);
    // The stored value of field f of a record, as readRecord takes it (before decoding).
    std::string_view value(const char* tuple, int i, int f);

    std::filesystem::path path_;
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_; // shapelib's DBFHandle
    int records_ = 0;
    int present_ = 0;
    std::vector<DbfField> fields_;
    std::vector<char> types_;
    CodePage codePage_ = CodePage::Cp1252;
};

} // namespace gw
