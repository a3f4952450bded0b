/*
 * Points descriptor 1 at a temporary file on construction; finish() puts the old descriptor back
 * and returns what the file holds, and the destructor calls it if nobody has. The lock in turn_ is
 * held in between. libraryLines() cuts such raw text into non-empty lines and converts them one by
 * one.
 */
#include "run/StdoutCapture.h"

#include <iconv.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "meshing/NetgenMesh.h"

namespace welltest::app {

StdoutCapture::StdoutCapture() : turn_(meshing::standardOutputTurn()) {
    std::fflush(stdout);
    // Text buffered before the capture would otherwise be flushed into the file later.
    std::cout.flush();
    file_ = std::tmpfile();
    if (!file_) throw std::runtime_error("cannot create a temporary file for the library's output");
    saved_ = dup(STDOUT_FILENO);
    if (saved_ < 0 || dup2(fileno(file_), STDOUT_FILENO) < 0) {
        // The destructor does not run when a constructor throws, so cleanup is done here.
        if (saved_ >= 0) close(saved_);
        std::fclose(file_);
        throw std::runtime_error("cannot redirect standard output");
    }
}

std::string StdoutCapture::finish() {
    if (finished_) return text_;
    finished_ = true;
    // Flushed while descriptor 1 is still the file, or the last buffered lines would miss the
    // capture.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    // Descriptor 1 shared this file's offset, which now stands at the end of the text.
    std::rewind(file_);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
    std::fclose(file_);
    turn_.unlock();
    return text_;
}

StdoutCapture::~StdoutCapture() {
    if (!finished_) finish();
}

namespace {

std::string gbkToUtf8(const std::string& in) {
    bool ascii = true;
    for (unsigned char c : in) ascii &= c < 0x80;
    if (ascii) return in;
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    // Two GBK bytes become at most three in UTF-8, so this is ample.
    std::string out(in.size() * 3 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return in;
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

// No GBK trail byte equals '\n', so splitting can come before conversion. "a\r\n\nb" gives "a" and
// "b".
std::vector<std::string> libraryLines(const std::string& raw) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t end = raw.find('\n', start);
        if (end == std::string::npos) end = raw.size();
        std::string line = raw.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(gbkToUtf8(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace welltest::app
