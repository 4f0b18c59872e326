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
class AttributeTable {
public:
    int rowCount() const { return rows_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<DbfField>& fields() const { return fields_; }
    std::string_view cell(int row, int field) const {
        const std::size_t i =
            static_cast<std::size_t>(row) * fields_.size() + static_cast<std::size_t>(field);
        return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }

    // Building a table: the fields first, then the cells of each row in field order.
    void clear();
    void setFields(std::vector<DbfField> fields);
    void reserveRows(std::size_t rows);
    // Append a cell whose bytes are in code page cp (decoded to UTF-8 here).
    void addCell(std::string_view bytes, CodePage cp);
    // Close the row (every field must have had its cell).
    void endRow() { ++rows_; }

private:
    std::vector<DbfField> fields_;
    std::string text_;
    std::vector<std::uint32_t> offsets_{0};
    int rows_ = 0;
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

    // Append record i (from 0) to the table as one row: a null first field reads "0", a null
    // later field "" (an all-blank text field is null); text without its trailing pad blanks.
    void readRecord(int i, AttributeTable& table);
    // The stored bytes of text field `field` of record i without the pad blanks after them
    // (no code page applied), to look ahead; empty when the field is no text field or the
    // record cannot be read (readRecord then says why). Valid until the next read.
    std::string_view peekText(int i, int field);

    void close();

private:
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
