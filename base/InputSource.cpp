// Byte sources for the scanner: a stdio stream or a memory block, plain or
// gzip-compressed.
//
// The kind is decided by content, never by name: the first block is read into
// the caller's buffer, and unless it begins with the gzip magic 0x1f 0x8b it is
// served as it is, so a plain file costs one comparison.  Compressed data is
// inflated with zlib; members that follow one another (as `cat a.gz b.gz`
// makes) are read in sequence.  Damage or a cut anywhere in the stream fails
// the source, so a partial text is never taken for a whole one.
#include "base/InputSource.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "base/Messages.h"

namespace hpsvrml {

namespace {

const unsigned char kGzipMagic0 = 0x1f;
const unsigned char kGzipMagic1 = 0x8b;

// Compressed bytes pulled from the raw source at a time.
const std::size_t kCompressedBlock = 64 * 1024;

// 15: the largest window, which any gzip member may use; +16: expect a gzip
// header and trailer, so a bad CRC or length is caught as damage.
const int kGzipWindowBits = 15 + 16;

bool isGzipMagic(const unsigned char* p, std::size_t n) {
    return n >= 2 && p[0] == kGzipMagic0 && p[1] == kGzipMagic1;
}

} // namespace

// Inflates the raw bytes of its source.  A failure found while filling a
// block is held back until the bytes inflated before it have been served;
// from then on read() yields 0 and failure() names the cause.
class InputSource::Inflater {
public:
    explicit Inflater(InputSource& source) : source_(source) {}
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() {
        if (streamOpen_) inflateEnd(&zs_);
    }

    // Takes the `n` bytes already read from the source (the magic among
    // them).  False when memory runs out; failure() then says so.
    bool start(const void* first, std::size_t n) {
        capacity_ = n > kCompressedBlock ? n : kCompressedBlock;
        in_.reset(new (std::nothrow) unsigned char[capacity_]);
        if (!in_) return stop(msg::GzipNoMemory);
        std::memcpy(in_.get(), first, n);
        std::memset(&zs_, 0, sizeof zs_);
        zs_.next_in = in_.get();
        zs_.avail_in = static_cast<uInt>(n);
        const int rc = inflateInit2(&zs_, kGzipWindowBits);
        if (rc != Z_OK) return stop(rc == Z_MEM_ERROR ? msg::GzipNoMemory : msg::GzipDamaged);
        streamOpen_ = true;
        return true;
    }

    std::size_t read(char* buf, std::size_t max) {
        std::size_t produced = 0;
        while (produced < max && !done_ && !failure_) {
            if (zs_.avail_in == 0 && !rawEnd_ && !refill()) break;
            if (memberEnded_) {
                // Between members: only the end of input or another member.
                if (zs_.avail_in == 0) {
                    if (rawEnd_) done_ = true;
                    continue;
                }
                if (inflateReset(&zs_) != Z_OK) {
                    stop(msg::GzipDamaged);
                    break;
                }
                memberEnded_ = false;
            }
            const std::size_t room = max - produced;
            const uInt chunk = room > UINT_MAX ? UINT_MAX : static_cast<uInt>(room);
            zs_.next_out = reinterpret_cast<Bytef*>(buf + produced);
            zs_.avail_out = chunk;
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            produced += chunk - zs_.avail_out;
            switch (rc) {
            case Z_OK:
                break;
            case Z_STREAM_END:
                memberEnded_ = true;
                break;
            case Z_BUF_ERROR:
                // No progress: output room is left, so input ran out.  The
                // raw source is at its end here (refill ran first), so the
                // member stops short of its trailer.
                if (zs_.avail_out != 0) stop(msg::GzipCutShort);
                break;
            case Z_MEM_ERROR:
                stop(msg::GzipNoMemory);
                break;
            default: // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
                stop(msg::GzipDamaged);
                break;
            }
        }
        return produced;
    }

    const char* failure() const { return failure_; }

private:
    // Next block of raw bytes; false (and a failure) on a read error.
    bool refill() {
        const std::size_t n = source_.readRaw(reinterpret_cast<char*>(in_.get()), capacity_);
        zs_.next_in = in_.get();
        zs_.avail_in = static_cast<uInt>(n);
        if (n != 0) return true;
        rawEnd_ = true;
        if (source_.file_ && std::ferror(source_.file_)) return stop(msg::ReadError);
        return true;
    }

    bool stop(const char* why) {
        if (!failure_) failure_ = why;
        return false;
    }

    InputSource& source_;
    z_stream zs_;
    bool streamOpen_ = false;
    std::unique_ptr<unsigned char[]> in_;
    std::size_t capacity_ = 0;
    bool rawEnd_ = false;
    bool memberEnded_ = false;
    bool done_ = false;
    const char* failure_ = nullptr;
};

namespace {

// Each part ends word.size() - 1 bytes into the next one, so that a word
// across the cut is found whole in the first.
bool partHolds(const char* text, std::size_t size, std::string_view word, unsigned part, unsigned parts) {
    const std::size_t from = size / parts * part;
    const std::size_t to = part + 1 == parts ? size : std::min(size, size / parts * (part + 1) + word.size() - 1);
    return std::string_view(text + from, to - from).find(word) != std::string_view::npos;
}

bool textHolds(const char* text, std::size_t size, std::string_view word, unsigned threads) {
    // Below a few MB a thread costs more than it saves.
    constexpr std::size_t kPerThread = std::size_t(4) << 20;
    const unsigned parts = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, size / kPerThread)));
    if (parts == 1) return partHolds(text, size, word, 0, 1);
    std::atomic<bool> found{false};
    std::vector<std::thread> helpers;
    unsigned started = 0;
    try {
        helpers.reserve(parts - 1);
        for (; started + 1 < parts; ++started)
            helpers.emplace_back([&, part = started + 1] {
                if (partHolds(text, size, word, part, parts)) found = true;
            });
    } catch (...) {
        // No thread to be had: this one searches what nobody took.
    }
    // Should not every thread have started, this one searches the whole text.
    const bool mine = started + 1 == parts ? partHolds(text, size, word, 0, parts)
                                           : std::string_view(text, size).find(word) != std::string_view::npos;
    for (std::thread& t : helpers) t.join();
    return mine || found;
}

} // namespace

InputSource::InputSource(std::FILE* file) : file_(file) {}

InputSource::InputSource(const char* data, std::size_t size) : data_(data), size_(size) {}

InputSource::~InputSource() {
    if (mapped_) munmap(mapped_, mappedLength_);
}

bool InputSource::mapWhole(char*& text, std::size_t& size) {
    if (!premapped_ && !mapFile()) return false;
    premapped_ = false;
    text = mapped_;
    size = mappedSize_;
    return true;
}

int InputSource::mapAndFind(std::string_view word, unsigned threads) {
    if (premapped_ || word.empty() || !mapFile()) return -1;
    premapped_ = true;
    return textHolds(mapped_, mappedSize_, word, threads) ? 1 : 0;
}

// A source mapped for mapAndFind that is then read block by block: the
// mapping goes, and the file, untouched, is read from its start.
void InputSource::dropPremap() {
    munmap(mapped_, mappedLength_);
    mapped_ = nullptr;
    mappedLength_ = mappedSize_ = 0;
    premapped_ = false;
    started_ = false;
}

bool InputSource::mapFile() {
    if (!file_ || started_) return false;
    const int fd = fileno(file_);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    if (std::ftell(file_) != 0) return false;
    unsigned char magic[2];
    if (pread(fd, magic, 2, 0) == 2 && isGzipMagic(magic, 2)) return false;
    const std::size_t fileSize = static_cast<std::size_t>(st.st_size);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t filePages = (fileSize + page - 1) / page * page;
    // The bytes after the end of the file in its last page read as zeros;
    // when the file fills that page, an anonymous page after it gives the
    // two NULs.  The whole region is reserved first, so the file mapping can
    // be placed at its start.
    const std::size_t length = filePages - fileSize >= 2 ? filePages : filePages + page;
    void* region = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    void* file = mmap(region, fileSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (file == MAP_FAILED) {
        munmap(region, length);
        return false;
    }
    // Read once, front to back: read ahead eagerly, drop pages soon.
    madvise(region, fileSize, MADV_SEQUENTIAL);
    started_ = true;
    mapped_ = static_cast<char*>(region);
    mappedLength_ = length;
    mappedSize_ = fileSize;
    released_ = 0;
    pos_ = 0;
    size_ = 0; // read() serves nothing more
    return true;
}

void InputSource::releaseBefore(const char* p) {
    if (!mapped_ || p <= mapped_) return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t upTo = static_cast<std::size_t>(p - mapped_) / page * page;
    if (upTo <= released_ || upTo > mappedLength_) return;
    madvise(mapped_ + released_, upTo - released_, MADV_DONTNEED);
    released_ = upTo;
}

void InputSource::fail(const char* why) {
    if (failure_.empty()) failure_ = why;
}

std::size_t InputSource::readRaw(char* buf, std::size_t max) {
    if (file_) return std::fread(buf, 1, max, file_);
    const std::size_t left = size_ - pos_;
    const std::size_t n = left < max ? left : max;
    if (n) std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return n;
}

std::size_t InputSource::readFirst(char* buf, std::size_t max) {
    started_ = true;
    // The caller's buffer holds the first block unless it is too small to
    // show the magic; then the two bytes wait in peek_.
    unsigned char* first = max >= 2 ? reinterpret_cast<unsigned char*>(buf) : peek_;
    const std::size_t n = readRaw(reinterpret_cast<char*>(first), max >= 2 ? max : 2);
    if (!isGzipMagic(first, n)) {
        if (n == 0 && file_ && std::ferror(file_)) fail(msg::ReadError);
        if (first == peek_) {
            peekLen_ = n;
            return read(buf, max);
        }
        return n;
    }
    inflater_.reset(new (std::nothrow) Inflater(*this));
    if (!inflater_) {
        fail(msg::GzipNoMemory);
        return 0;
    }
    if (!inflater_->start(first, n)) {
        fail(inflater_->failure());
        return 0;
    }
    return read(buf, max);
}

void InputSource::checkRest() {
    if (!inflater_) return;
    char scratch[16 * 1024];
    while (read(scratch, sizeof scratch) != 0) {
    }
}

std::size_t InputSource::read(char* buf, std::size_t max) {
    if (premapped_) dropPremap();
    if (failed() || max == 0 || mapped_) return 0;
    if (!started_) return readFirst(buf, max);
    if (peekPos_ < peekLen_) {
        // Only a one-byte caller buffer gets here.
        buf[0] = static_cast<char>(peek_[peekPos_++]);
        return 1;
    }
    if (inflater_) {
        const std::size_t n = inflater_->read(buf, max);
        if (n == 0 && inflater_->failure()) fail(inflater_->failure());
        return n;
    }
    const std::size_t n = readRaw(buf, max);
    if (n == 0 && file_ && std::ferror(file_)) fail(msg::ReadError);
    return n;
}

} // namespace hpsvrml
