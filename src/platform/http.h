#pragma once
// HTTP fetch of a small text document, synchronous. It waits in an event loop of its own: call
// it from a worker thread (the Updates window does), never from the window's thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace gw::platform {

struct FetchOptions {
    // The whole fetch, connection included, ends after this time; it then counts as failed.
    std::chrono::milliseconds timeout{10'000};
    // A longer answer is cut here (only the beginning of a small document is of interest).
    std::size_t maxBytes = 64 * 1024;
    // When set and it becomes true, the fetch ends at once and counts as failed.
    const std::atomic<bool>* cancel = nullptr;
};

// Fetches the document at the address and returns its bytes. Any answer of the server counts,
// error pages included (their body is returned); no answer, a failed connection or the timeout
// give an empty text. Needs a Qt application object.
std::string fetchText(const std::string& url, const FetchOptions& options = {});

} // namespace gw::platform
