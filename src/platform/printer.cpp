// SPDX-License-Identifier: MIT
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace kelm::platform {

namespace {

// Appends raw bytes to PRINTER.TXT through POSIX calls and, separately, turns code page 437 text
// into UTF-8 in memory. The two share no state; a system error number becomes a Failure whose text
// names the file.
Failure failure(int error) { return {error, std::string("PRINTER.TXT: ") + std::strerror(error)}; }

}  // namespace

std::optional<Failure> append_to_printer_file(const std::filesystem::path& folder, std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::string path = (folder / "PRINTER.TXT").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    constexpr const char* kNotPlain = "PRINTER.TXT is not a plain file";
    if (fd < 0 && errno == ENXIO) return Failure{ENXIO, kNotPlain};  // a named pipe without a reader
    if (fd < 0) return failure(errno);
    struct stat st {};
    // A pipe that has a reader opens without error, so the type is checked on the open descriptor
    // itself, before a byte is written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{0, kNotPlain};
    }
    std::optional<Failure> problem;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part, and the rest then goes round again; a result of 0 counts as
        // a full disk instead of looping on it.
        if (n <= 0) {
            problem = failure(n < 0 ? errno : ENOSPC);
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // An error may surface only at close; it does not replace an earlier one.
    if (::close(fd) != 0 && !problem) problem = failure(errno);
    return problem;
}

std::string text_as_utf8(std::string_view listing) {
    std::string out;
    out.reserve(listing.size());
    for (const char c : listing) {
        // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\r') continue;
        if (byte == '\n' || byte == '\f' || byte == '\t')
            out += c;
        else
            append_utf8(out, cp437_to_unicode(byte));
    }
    return out;
}

}  // namespace kelm::platform
