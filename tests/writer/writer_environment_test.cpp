// The writer under conditions set by the application around it: a global
// locale with a decimal comma and digit grouping, and a thread with a small
// stack writing a very deep scene.
#include <hpsVRML.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>

#include "WriterTestSupport.h"
#include "writer/LineWriter.h"

namespace {

using writertest::Scene;

// Sets a global locale for the test's duration (C++ and C alike, since
// std::locale::global also sets the C locale of a named locale).
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& loc) : saved_(std::locale::global(loc)) {}
    ~GlobalLocale() { std::locale::global(saved_); }

private:
    std::locale saved_;
};

// A locale whose decimal point is a comma, or the classic one when this
// machine has none of them installed.
std::locale commaLocale(bool* found) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "ru_RU.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8"}) {
        try {
            std::locale loc(name);
            if (std::use_facet<std::numpunct<char>>(loc).decimal_point() == ',') {
                *found = true;
                return loc;
            }
        } catch (const std::runtime_error&) {
            // not installed here
        }
    }
    *found = false;
    return std::locale::classic();
}

TEST(WriterLocale, NumbersKeepAPointUnderACommaLocale) {
    bool found = false;
    const std::locale loc = commaLocale(&found);
    if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";

    hpsSeparator* s = new hpsSeparator();
    s->setPosition(hpsPoint(1234.5, -0.25, 1e-7));
    hpsCube* box = new hpsCube();
    box->setWidth(1.5);
    box->setHeight(20000);
    box->setLength(2.75);
    s->addChild(box);
    Scene scene(new hpsSeparator());
    scene->addChild(s);

    int result = -1;
    std::string written;
    {
        GlobalLocale global(loc);
        written = writertest::writeScene(scene.get(), "locale.wrl", &result);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(written, writertest::headerText() +
                           "Transform  {\n"
                           "    translation 1234.5 -0.25 1e-07\n"
                           "    rotation 0.0 0.0 1.0 0\n"
                           "    scale 1 1 1\n"
                           "    children [\n"
                           "        Shape {\n"
                           "            geometry Box  {\n"
                           "                size 1.5 20000 2.75\n"
                           "            }\n"
                           "        }\n"
                           "    ]\n"
                           "}\n");
}

// --- depth costs no C++ stack ----------------------------------------------

struct DeepWrite {
    hpsSeparator* root;
    int result;
};

void* writeDeep(void* arg) {
    DeepWrite* job = static_cast<DeepWrite*>(arg);
    job->result = hpsWriteBogusVRMLFile("/dev/null", job->root);
    return nullptr;
}

// Hangs a chain of `depth` separators under `root`; returns the innermost.
hpsSeparator* nestSeparators(hpsSeparator* root, int depth) {
    hpsSeparator* parent = root;
    for (int i = 0; i < depth; ++i) {
        hpsSeparator* child = new hpsSeparator();
        parent->addChild(child);
        parent = child;
    }
    return parent;
}

// 3000 nested groups written on a 256 KiB stack: a walk that recursed once
// per level would need well over that.
TEST(WriterDepth, DeepSceneOnASmallStack) {
    constexpr int kDepth = 3000;
    Scene scene(new hpsSeparator());
    hpsSeparator* parent = nestSeparators(scene.get(), kDepth);
    parent->addChild(new hpsSphere());

    DeepWrite job{scene.get(), -1};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, writeDeep, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.result, 1);
    EXPECT_EQ(hpsvrml::indentLevel, 0);
}

// The same shape, small enough to read back: the deepest line carries two
// steps of indentation per level.
TEST(WriterDepth, DeepestLineIsIndentedTwoStepsPerLevel) {
    constexpr int kDepth = 200;
    Scene scene(new hpsSeparator());
    nestSeparators(scene.get(), kDepth);
    int result = -1;
    const std::string written = writertest::writeScene(scene.get(), "deep.wrl", &result);
    ASSERT_EQ(result, 1);
    const std::string deepest = "\n" + std::string(8 * (kDepth - 1) + 4, ' ') + "children [\n" +
                                std::string(8 * (kDepth - 1) + 4, ' ') + "]\n";
    EXPECT_NE(written.find(deepest), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 2), "}\n");
    // Every group opens and closes once.
    std::size_t opens = 0, closes = 0;
    for (std::size_t at = written.find("Transform  {"); at != std::string::npos;
         at = written.find("Transform  {", at + 1))
        ++opens;
    for (std::size_t at = 0; (at = written.find("}\n", at)) != std::string::npos; at += 2) ++closes;
    EXPECT_EQ(opens, static_cast<std::size_t>(kDepth));
    EXPECT_EQ(closes, static_cast<std::size_t>(kDepth));
}

} // namespace
