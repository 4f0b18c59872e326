#pragma once
// The members of a merge taken as they are converted (ShapeState::textSink): each section cut
// from the text on its way (no member file, no index pass), the areas gathered into sorted
// runs in a scratch file, the lines and points spooled in their order, then the merged map
// written in the order writeMerged gives a SectionIndex (mergemp.h), byte for byte.

#include "shape/convshp.h"
#include "shape/mergecut.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

class MergeGatherer : public MapTextSink {
public:
    // The scratch files go into folder (unnamed: gone with the process, whatever ends it).
    // runBytes: the areas' text of a run; readBytes: the read buffers of the runs in all.
    explicit MergeGatherer(const std::filesystem::path& folder, std::size_t runBytes = kRunBytes,
                           std::size_t readBytes = kReadBytes);
    ~MergeGatherer() override;
    MergeGatherer(const MergeGatherer&) = delete;
    MergeGatherer& operator=(const MergeGatherer&) = delete;

    // A member's conversion begins: the text that follows is its map, header first.
    void beginMember();
    // Its conversion has ended: its sections are kept, or dropped (a conversion that did not
    // end well, a map of the header only).
    void endMember(bool keep);
    // Throws WriteError when the scratch files cannot be written.
    void line(std::string_view text) override;
    // A whole record's sections as the conversion knows them: taken without cutting the text
    // or reading its numbers (through line() while the cutter is within the header).
    void sections(std::string_view text, int group, double size) override;

    // The merged map: the header (presetMapHeader, after kWgs84MapComment when a kept member
    // opened with it), the areas from larger to smaller (in the order taken among equals),
    // the lines, the points, every line followed by CR LF; handed to `write` in pieces of up
    // to 1 MiB (it may throw to end the merge). Call once, after the last member.
    // Memory: a run of areas (runBytes) while gathering; the last run and the read buffers of
    // the others (readBytes in all) while writing.
    void writeMerged(const std::function<void(std::string_view)>& write);

    static constexpr std::size_t kRunBytes = 12 << 20;
    static constexpr std::size_t kReadBytes = 8 << 20;

private:
    class Spool;
    struct Area;
    struct Run;

    // A line of the text under way (without its LF), starting at lineStart in the member.
    void lineAt(std::string_view line, std::uint64_t lineStart, std::string_view text);
    void takeArea(double size, std::string_view bytes);
    // areas_ larger first, equal ones in the order taken.
    void sortAreas();
    // The areas gathered so far, sorted, written to the scratch file as one run.
    void flushRun();
    // areas (sorted, their text in base) to the end of the scratch file as one run.
    void writeRun(const std::vector<Area>& areas, std::string_view base);

    std::filesystem::path folder_;
    std::size_t runBytes_;
    std::size_t readBytes_;
    // The member being taken.
    std::uint32_t member_ = 0;
    SectionCutter cutter_;
    std::uint64_t pos_ = 0;       // bytes of its text so far
    std::uint64_t callStart_ = 0; // of the text of the line() under way
    std::string pending_;         // a section's text from earlier line() calls
    bool memberBareLf_ = false;
    std::uint64_t linesMark_ = 0, pointsMark_ = 0; // the spools' sizes when it began
    // All members.
    std::vector<bool> kept_; // by member
    bool wgs84_ = false;
    bool bareLf_ = false;
    std::unique_ptr<Spool> lines_, points_;
    std::string run_;         // the areas' text of the run being gathered
    std::vector<Area> areas_; // its areas, in the order taken
    std::vector<Area> spare_; // of the sort
    std::unique_ptr<MergeScratchFile> areasFile_;
    std::uint64_t areasEnd_ = 0;
    std::vector<Run> runs_; // in the scratch file, in the order gathered
};

} // namespace gw
