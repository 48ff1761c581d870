// InputSource on its own: gzip data is found by its first bytes and inflated
// to exactly the text a plain source yields; damaged or cut streams fail the
// source instead of ending it quietly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/GzipFixtures.h"
#include "base/InputSource.h"

namespace {

using gziptest::gzipMember;
using hpsvrml::InputSource;

// Everything the source yields, pulled `block` bytes at a time.
std::string drain(InputSource& in, std::size_t block) {
    std::string out;
    std::string buf(block, '\0');
    for (;;) {
        const std::size_t n = in.read(&buf[0], block);
        if (n == 0) break;
        EXPECT_LE(n, block);
        out.append(buf, 0, n);
    }
    // The end stays the end.
    EXPECT_EQ(in.read(&buf[0], block), 0u);
    return out;
}

const char* const kSmallScene =
    "#VRML V2.0 utf8\r\n"
    "# a comment, then a scene\n"
    "WorldInfo { title \"gz\" }\n"
    "Transform { translation 1 2 3 children [\n"
    "  Shape { geometry Box { size 1 2 3 } }\n"
    "] }\n";

// Bytes a scanner must see unchanged, the gzip magic and NUL among them.
std::string binaryText() {
    std::string s = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 512; ++i) s += static_cast<char>(i & 0xff);
    s += "\x1f\x8b\x08 tail";
    return s;
}

const std::string& largeText() {
    static const std::string text = gziptest::largeScene(6u << 20);
    return text;
}

enum class Encoding { Plain, Gzip, Stored, Members };
enum class Where { Memory, File };

std::string encode(const std::string& text, Encoding how) {
    switch (how) {
    case Encoding::Plain:
        return text;
    case Encoding::Gzip:
        return gzipMember(text);
    case Encoding::Stored:
        return gzipMember(text, 0);
    case Encoding::Members: {
        // Three members of uneven size and an empty one, as `cat` joins them.
        const std::size_t a = text.size() / 3, b = text.size() / 2;
        return gzipMember(text.substr(0, a)) + gzipMember("") +
               gzipMember(text.substr(a, b - a), 9) + gzipMember(text.substr(b), 1);
    }
    }
    return {};
}

// Opens `bytes` as a source of the given kind; keeps the file or the bytes alive.
class Opened {
public:
    Opened(const std::string& bytes, Where where, const std::string& name) : bytes_(bytes) {
        if (where == Where::Memory) {
            source_.reset(new InputSource(bytes_.data(), bytes_.size()));
            return;
        }
        path_ = gziptest::writeTemp(name, bytes_);
        file_ = std::fopen(path_.c_str(), "r");
        EXPECT_NE(file_, nullptr) << path_;
        source_.reset(new InputSource(file_));
    }
    ~Opened() {
        source_.reset();
        if (file_) std::fclose(file_);
        if (!path_.empty()) std::remove(path_.c_str());
    }
    InputSource& source() { return *source_; }

private:
    std::string bytes_;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<InputSource> source_;
};

// ---------------------------------------------------------------------------
// Round trips: every encoding, both sources, small and large caller blocks.

struct RoundTrip {
    std::string name;
    const std::string* text;
    Encoding encoding;
    Where where;
    std::size_t block;
};

std::vector<RoundTrip> roundTrips() {
    static const std::string empty, small = kSmallScene, binary = binaryText();
    const std::pair<const char*, const std::string*> texts[] = {
        {"empty", &empty}, {"small", &small}, {"binary", &binary}, {"large", &largeText()}};
    const std::pair<const char*, Encoding> encodings[] = {{"plain", Encoding::Plain},
                                                          {"gzip", Encoding::Gzip},
                                                          {"stored", Encoding::Stored},
                                                          {"members", Encoding::Members}};
    const std::pair<const char*, Where> wheres[] = {{"memory", Where::Memory},
                                                    {"file", Where::File}};
    std::vector<RoundTrip> rows;
    for (const auto& t : texts)
        for (const auto& e : encodings)
            for (const auto& w : wheres)
                for (std::size_t block : {std::size_t(1), std::size_t(3), std::size_t(8192),
                                          std::size_t(1) << 20}) {
                    // Byte-at-a-time pulls over megabytes add time, not coverage.
                    if (t.second == &largeText() && block < 8192) continue;
                    rows.push_back({std::string(t.first) + "_" + e.first + "_" + w.first +
                                        "_block" + std::to_string(block),
                                    t.second, e.second, w.second, block});
                }
    return rows;
}

class GzipRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(GzipRoundTrip, YieldsTheOriginalText) {
    const RoundTrip& row = GetParam();
    const std::string encoded = encode(*row.text, row.encoding);
    Opened in(encoded, row.where, "roundtrip_" + row.name);
    const std::string got = drain(in.source(), row.block);
    EXPECT_FALSE(in.source().failed()) << in.source().failureMessage();
    EXPECT_STREQ(in.source().failureMessage(), "");
    // Empty members still carry the magic, so even "empty" is found.
    EXPECT_EQ(in.source().compressed(), row.encoding != Encoding::Plain);
    ASSERT_EQ(got.size(), row.text->size());
    EXPECT_TRUE(got == *row.text) << "bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Sources, GzipRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) { return i.param.name; });

TEST(GzipRoundTripLarge, CompressedFormOutgrowsEveryInternalBuffer) {
    // The large rows above only prove something if both forms are big: the
    // source pulls compressed bytes 64 KiB at a time.
    EXPECT_GT(largeText().size(), 4u << 20);
    EXPECT_GT(gzipMember(largeText()).size(), 512u << 10);
}

// ---------------------------------------------------------------------------
// Data that only looks like the start of gzip is plain.

struct NotGzip {
    const char* name;
    std::string bytes;
};

class GzipNotDetected : public ::testing::TestWithParam<NotGzip> {};

TEST_P(GzipNotDetected, ServedUnchanged) {
    for (Where where : {Where::Memory, Where::File}) {
        for (std::size_t block : {std::size_t(1), std::size_t(4096)}) {
            Opened in(GetParam().bytes, where, std::string("notgzip_") + GetParam().name);
            EXPECT_EQ(drain(in.source(), block), GetParam().bytes);
            EXPECT_FALSE(in.source().compressed());
            EXPECT_FALSE(in.source().failed());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, GzipNotDetected,
    ::testing::Values(NotGzip{"empty", ""}, NotGzip{"lone_first_magic_byte", "\x1f"},
                      NotGzip{"first_magic_byte_then_text", "\x1f#VRML V2.0 utf8\n"},
                      NotGzip{"magic_reversed", "\x8b\x1f\x08"},
                      NotGzip{"magic_after_first_byte", " \x1f\x8b\x08\x00"},
                      NotGzip{"second_magic_byte_only", "\x8b"}),
    [](const ::testing::TestParamInfo<NotGzip>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Damage: a cut or a changed byte anywhere fails the source.

struct Damage {
    const char* name;
    // Turns a good one-member stream into a damaged one.
    std::string (*spoil)(const std::string& good);
    const char* message;
    // The damage lies in a second member that repeats the text.
    bool secondMember;
    // A cut or junk after the end leaves every served byte good; a changed
    // byte may show as wrong text before the CRC check catches it.
    bool onlyGoodBytes;
};

const char* const kDamaged = "compressed data is damaged";
const char* const kTruncated = "compressed data is damaged (it ends too soon)";

std::string cutAt(const std::string& s, std::size_t n) { return s.substr(0, n); }
std::string flip(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x55);
    return s;
}

using S = const std::string&;
const Damage kDamages[] = {
    {"cut_after_magic", [](S s) { return cutAt(s, 2); }, kTruncated, false, true},
    {"cut_in_header", [](S s) { return cutAt(s, 7); }, kTruncated, false, true},
    {"cut_after_header", [](S s) { return cutAt(s, 10); }, kTruncated, false, true},
    {"cut_in_data", [](S s) { return cutAt(s, s.size() / 2); }, kTruncated, false, true},
    {"cut_before_trailer", [](S s) { return cutAt(s, s.size() - 8); }, kTruncated, false, true},
    {"cut_in_size", [](S s) { return cutAt(s, s.size() - 1); }, kTruncated, false, true},
    {"cut_in_second_member", [](S s) { return s + cutAt(s, s.size() / 2); }, kTruncated,
     true, true},
    {"second_member_header_only", [](S s) { return s + cutAt(s, 10); }, kTruncated, true, true},
    {"flipped_method", [](S s) { return flip(s, 2); }, kDamaged, false, false},
    {"flipped_data", [](S s) { return flip(s, s.size() / 2); }, kDamaged, false, false},
    {"flipped_crc", [](S s) { return flip(s, s.size() - 6); }, kDamaged, false, false},
    {"flipped_size", [](S s) { return flip(s, s.size() - 2); }, kDamaged, false, false},
    {"flipped_in_second_member", [](S s) { return s + flip(s, s.size() / 2); }, kDamaged,
     true, false},
    {"trailing_garbage", [](S s) { return s + "garbage"; }, kDamaged, false, true},
    {"trailing_zeros", [](S s) { return s + std::string(8, '\0'); }, kDamaged, false, true},
};

struct DamageRow {
    std::string name;
    const Damage* damage;
    Where where;
};

std::vector<DamageRow> damageRows() {
    std::vector<DamageRow> rows;
    for (const Damage& d : kDamages) {
        rows.push_back({std::string(d.name) + "_memory", &d, Where::Memory});
        rows.push_back({std::string(d.name) + "_file", &d, Where::File});
    }
    return rows;
}

class GzipDamaged : public ::testing::TestWithParam<DamageRow> {};

TEST_P(GzipDamaged, FailsWithTheDamagedMessage) {
    const DamageRow& row = GetParam();
    // The text spans several inflate blocks, so damage in the middle lands
    // after some good output.
    const std::string text = kSmallScene + largeText().substr(0, 300000);
    const std::string bad = row.damage->spoil(gzipMember(text));
    const std::string whole = row.damage->secondMember ? text + text : text;
    Opened in(bad, row.where, "damaged_" + row.name);
    const std::string got = drain(in.source(), 4096);
    ASSERT_TRUE(in.source().failed());
    EXPECT_STREQ(in.source().failureMessage(), row.damage->message);
    if (row.damage->onlyGoodBytes) {
        EXPECT_LE(got.size(), whole.size());
        EXPECT_TRUE(whole.compare(0, got.size(), got) == 0) << "served bytes are not a prefix";
    }
    char c;
    EXPECT_EQ(in.source().read(&c, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, GzipDamaged, ::testing::ValuesIn(damageRows()),
                         [](const ::testing::TestParamInfo<DamageRow>& i) { return i.param.name; });

// A parse that stops early still learns of damage further on.
TEST_P(GzipDamaged, CheckRestFindsItAfterAnEarlyStop) {
    const DamageRow& row = GetParam();
    const std::string text = kSmallScene + largeText().substr(0, 300000);
    Opened in(row.damage->spoil(gzipMember(text)), row.where, "rest_" + row.name);
    char head[16];
    in.source().read(head, sizeof head);
    in.source().checkRest();
    ASSERT_TRUE(in.source().failed());
    EXPECT_STREQ(in.source().failureMessage(), row.damage->message);
}

TEST(GzipCheckRest, GoodCompressedInputStaysGoodAndEnds) {
    for (Encoding how : {Encoding::Gzip, Encoding::Members}) {
        Opened in(encode(kSmallScene, how), Where::Memory, "");
        char head[16];
        ASSERT_EQ(in.source().read(head, sizeof head), sizeof head);
        in.source().checkRest();
        EXPECT_FALSE(in.source().failed()) << in.source().failureMessage();
        EXPECT_EQ(in.source().read(head, sizeof head), 0u);
    }
}

TEST(GzipCheckRest, PlainInputIsLeftWhereItWas) {
    const std::string text = kSmallScene;
    Opened in(text, Where::File, "rest_plain");
    char head[16];
    ASSERT_EQ(in.source().read(head, sizeof head), sizeof head);
    in.source().checkRest();
    EXPECT_EQ(std::string(head, sizeof head) + drain(in.source(), 64), text);
    EXPECT_FALSE(in.source().failed());
}

// ---------------------------------------------------------------------------
// I/O errors: a stream that fails part way, plain and compressed.

#ifdef __GLIBC__
struct FailingStream {
    std::string bytes;
    std::size_t pos = 0;
};

ssize_t failingRead(void* cookie, char* buf, size_t size) {
    auto* s = static_cast<FailingStream*>(cookie);
    if (s->pos >= s->bytes.size()) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, s->bytes.size() - s->pos);
    std::memcpy(buf, s->bytes.data() + s->pos, n);
    s->pos += n;
    return static_cast<ssize_t>(n);
}

TEST(GzipReadError, AStreamThatFailsIsAFailureNotAnEnd) {
    const std::string text = largeText().substr(0, 100000);
    const std::string gz = gzipMember(text);
    const std::pair<const char*, std::string> cases[] = {{"plain", text.substr(0, 50000)},
                                                         {"gzip", gz.substr(0, gz.size() / 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        FailingStream stream{c.second};
        cookie_io_functions_t io{};
        io.read = failingRead;
        std::FILE* f = fopencookie(&stream, "r", io);
        ASSERT_NE(f, nullptr);
        {
            InputSource in(f);
            const std::string got = drain(in, 4096);
            EXPECT_TRUE(in.failed());
            EXPECT_STREQ(in.failureMessage(), "read error");
            EXPECT_TRUE(text.compare(0, got.size(), got) == 0);
        }
        std::fclose(f);
    }
}
#endif

} // namespace
