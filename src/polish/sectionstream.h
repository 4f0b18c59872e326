#pragma once
// A Polish map read in blocks: its head and its sections handed out one at a time, each whole,
// cut at every occurrence of a mark ("[PO", "POLYLINE]" ..., or "\n" for its lines) as
// PolishSections cuts them. Only the block being read and the section being handed out are
// held, whatever the file's size. The file is read through a descriptor opened at the start: a
// writer may replace its name (rename a new file over it) while it is read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace gw {

class SectionStream {
public:
    // Over a file: throws Error naming the file when it cannot be opened.
    SectionStream(const std::filesystem::path& path, std::string_view mark);
    // Over a text in memory (it must outlive the stream).
    SectionStream(std::string_view text, std::string_view mark);
    ~SectionStream();
    SectionStream(const SectionStream&) = delete;
    SectionStream& operator=(const SectionStream&) = delete;

    // The first call gives the head (everything before the first mark, the whole text when
    // there is none), every later one the next section (just after its mark up to the next mark
    // or the end). False when there is nothing more. The text stays valid until the next call.
    // Throws Error naming the file when it cannot be read.
    bool next(std::string_view& piece);
    // Sections handed out so far (the head not counted).
    std::uint64_t sections() const { return sections_; }
    // Bytes of the text handed out so far (marks included) and the text's size when opened.
    std::uint64_t offset() const { return consumed_; }
    std::uint64_t size() const { return size_; }
    // True when the file ended exactly at the size it had when opened.
    bool readWhole() const { return eof_ && total_ == size_; }

private:
    bool fill();            // one more block into the buffer; false at the end
    std::size_t findMark(); // next mark at or after pos_ in the buffer, npos when none yet

    std::filesystem::path path_;
    int fd_ = -1;
    std::string mark_;
    std::string buf_;
    std::string_view view_;    // the text: buf_ for a file, the caller's text otherwise
    std::size_t pos_ = 0;      // start of what is not yet handed out, in view_
    std::size_t searched_ = 0; // view_ holds no mark starting before this
    std::uint64_t consumed_ = 0;
    std::uint64_t total_ = 0; // bytes read from the file
    std::uint64_t size_ = 0;
    std::uint64_t sections_ = 0;
    bool eof_ = false;
    bool headDone_ = false;
    bool done_ = false;
};

// How many times each of two keys occurs in a file, read in blocks (for the cut at
// "POLYLINE]" or "POLYGON]"). Throws Error naming the file when it cannot be read.
struct KeyCounts {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};
KeyCounts countKeys(const std::filesystem::path& path, std::string_view first,
                    std::string_view second);

} // namespace gw
