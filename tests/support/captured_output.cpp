// Standard output or error captured through tmpfile(), whose file has no name from the start.
#include "captured_output.h"

#include <unistd.h>

StreamCapture::StreamCapture(std::FILE* stream) : stream_(stream) {
    // Text still buffered from before belongs to the old target; left unflushed, it would land in
    // the capture file after dup2.
    std::fflush(stream_);
    file_ = std::tmpfile();
    saved_ = ::dup(::fileno(stream_));
    if (file_ != nullptr && saved_ >= 0) ::dup2(::fileno(file_), ::fileno(stream_));
}

StreamCapture::~StreamCapture() { finish(); }

std::string StreamCapture::finish() {
    std::string text;
    if (saved_ < 0) return text;
    std::fflush(stream_);
    ::dup2(saved_, ::fileno(stream_));
    ::close(saved_);
    // Marks the capture as ended, so a second finish, such as the destructor's, returns at once
    // instead of restoring the stream again.
    saved_ = -1;
    if (file_ == nullptr) return text;
    std::rewind(file_);
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    std::fclose(file_);
    file_ = nullptr;
    return text;
}
