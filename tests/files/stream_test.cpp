/*
 * Exercises FileStream and StreamPrintf on small disk files: reading, peeking, splitting into
 * tokens, writing, cloning and error reports. Read tests mostly get their bytes through OpenOver,
 * while write tests close the stream and compare the file's content. Failed reads and writes are
 * forced with HandleStream, whose handle lacks the right that its flags claim. Reaching the end of
 * the data and failing are separate states, and the tests tell them apart.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "filestreamQMK.h"
#include "stringkvx.h"
#include "testfiles.h"

class StreamTest : public FileTest
{
protected:
    // A read stream over the given bytes (a loose file loaded into memory).
    void OpenOver(FileStream& s, const std::string& bytes)
    {
        WriteFile("data.bin", bytes);
        // ASSERT_TRUE leaves only this helper when it fails, which is why the helper returns void;
        // the calling test goes on.
        ASSERT_TRUE(s.Open("data.bin", OPEN_READ));
    }

    // "w.txt" written with the bytes through a stream, then opened again by
    // hand with only the access given (nullptr where that fails).
    HANDLE WrittenThenOpened(const std::string& bytes, DWORD access)
    {
        FileStream w;
        if (!w.Open("w.txt", OPEN_WRITE))
            return nullptr;
        // For empty data the open alone creates the zero-byte file.
        if (!bytes.empty())
            w.Write(bytes.data(), (unsigned)bytes.size());
        // The writer has to be closed first: the open below shares reading only, so it would fail
        // while another handle has write access.
        w.Close();
        HANDLE h = CreateFileA("w.txt", access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // CreateFileA signals failure with INVALID_HANDLE_VALUE, which is not null, so it is
        // turned into nullptr for the callers' check.
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
};

// A stream that takes over a handle opened by hand, so with other rights
// than its open flags say.
struct HandleStream : FileStream
{
    // Sets the members directly instead of calling Open, so nothing compares the flags with the
    // handle's real rights.
    HandleStream(HANDLE h, int openFlags)
    {
        m_handle = h;
        m_openFlags = openFlags;
    }
};

TEST_F(StreamTest, ReadStopsAtTheEndAndOnlyAShortReadSetsEof)
{
    FileStream s;
    OpenOver(s, "0123456789");
    char buf[16];
    EXPECT_EQ(s.Read(buf, 6), 6u);
    EXPECT_EQ(s.Read(buf, 4), 4u) << "exactly the remaining bytes";
    // All 10 bytes are used up, but both reads got what they asked for; the flag waits for a read
    // that comes up short.
    EXPECT_FALSE(s.IsEOF());
    EXPECT_EQ(s.Read(buf, 10), 0u);
    EXPECT_TRUE(s.IsEOF());
    EXPECT_FALSE(s.IsError()) << "the end of the data is no error";
}

TEST_F(StreamTest, ShortReadReturnsWhatIsLeft)
{
    FileStream s;
    OpenOver(s, "abcdefgh");
    char buf[16] = {};
    ASSERT_EQ(s.Read(buf, 4), 4u);
    EXPECT_EQ(s.Read(buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "efgh");
    EXPECT_TRUE(s.IsEOF());
}

TEST_F(StreamTest, PeekKeepsThePositionUnlessItHitsTheEnd)
{
    FileStream s;
    OpenOver(s, "abcdef");
    char buf[16] = {};
    EXPECT_EQ(s.Peek(buf, 3), 3u);
    EXPECT_EQ(s.MemoryPosition(), 0u);
    EXPECT_EQ(s.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    // The position is 2 and 4 bytes are left, so this peek is short: it sets the end flag and
    // leaves the position at 6 instead of going back to 2.
    EXPECT_EQ(s.Peek(buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_TRUE(s.IsEOF());
    EXPECT_EQ(s.MemoryPosition(), 6u) << "a peek past the end leaves the position at the end";
}

TEST_F(StreamTest, ReadToken)
{
    struct Case
    {
        const char* what;
        std::string input;
        std::vector<std::string> tokens;
    };
    const std::string longWord(300, 'w');
    // The last, empty token of each list stands for the end of the data. The 300-letter word
    // arrives as 255 and 45, the second call picking up where the first stopped. The high-byte
    // literal is split because "\xC0cd" would be read as one long hex escape.
    const Case cases[] = {
        {"leading blanks and line ends", "  \r\n\tfirst second\n", {"first", "second", ""}},
        {"word at the very end", "end", {"end", ""}},
        {"only separators", " \t\r\n ", {""}},
        {"empty data", "", {""}},
        {"high bytes separate",
         std::string("ab\xC0"
                     "cd\x80"),
         {"ab", "cd", ""}},
        {"control bytes separate", std::string("x\x01y\x1Fz"), {"x", "y", "z", ""}},
        {"long word in pieces of 255", longWord, {std::string(255, 'w'), std::string(45, 'w'), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileStream s;
        OpenOver(s, c.input);
        for (const std::string& expected : c.tokens) {
            // Filled beforehand, so an empty result shows that ReadToken cleared the string.
            String token("junk");
            s.ReadToken(token);
            EXPECT_EQ(std::string(token.text()), expected);
        }
        s.Close();
    }
}

TEST_F(StreamTest, OpenReadOfAMissingFileFailsWithAnError)
{
    FileStream s;
    EXPECT_FALSE(s.Open("nothing-here.txt", OPEN_READ));
    EXPECT_FALSE(s.IsOpen());
    EXPECT_NE(s.LastError(), 0u);
    // Being nonzero is not enough: a missing file must not look like the end of the data.
    EXPECT_NE(s.LastError(), FileStream::ERROR_EOF);
}

TEST_F(StreamTest, WriteFlushCloseReportSuccess)
{
    FileStream s;
    ASSERT_TRUE(s.Open("out.txt", OPEN_WRITE));
    EXPECT_EQ(s.Write("hello ", 6), 6u);
    EXPECT_TRUE(StreamPrintf(s, "%s=%d", "n", 42));
    EXPECT_TRUE(s.Flush());
    EXPECT_FALSE(s.IsError());
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(ReadFile("out.txt"), "hello n=42");
}

TEST_F(StreamTest, OpenWriteTruncatesAndFailsInAMissingFolder)
{
    WriteFile("old.txt", "a much longer old content");
    FileStream s;
    ASSERT_TRUE(s.Open("old.txt", OPEN_WRITE));
    // Three bytes replace 25; without truncation the old tail would follow "new".
    s.Write("new", 3);
    s.Close();
    EXPECT_EQ(ReadFile("old.txt"), "new");
    FileStream t;
    EXPECT_FALSE(t.Open("no-such-folder\\x.txt", OPEN_WRITE));
    EXPECT_EQ(t.LastError(), (unsigned)ERROR_PATH_NOT_FOUND);
}

TEST_F(StreamTest, StreamPrintfWritesTextsLongerThanItsBufferWhole)
{
    std::string big(10000, 'q');
    FileStream s;
    ASSERT_TRUE(s.Open("big.txt", OPEN_WRITE));
    EXPECT_TRUE(StreamPrintf(s, "<%s>", big.c_str()));
    // An empty text counts as success although it adds nothing to the file.
    EXPECT_TRUE(StreamPrintf(s, "%s", ""));
    s.Close();
    EXPECT_EQ(ReadFile("big.txt"), "<" + big + ">");
}

TEST_F(StreamTest, StreamPrintfReportsAFailedWrite)
{
    // A stream on a file opened read-only cannot take the write.
    HANDLE readOnly = WrittenThenOpened("", GENERIC_READ);
    ASSERT_NE(readOnly, nullptr);
    HandleStream wrapped(readOnly, OPEN_WRITE);
    EXPECT_FALSE(StreamPrintf(wrapped, "%d", 7));
    EXPECT_TRUE(wrapped.IsError());
}

TEST_F(StreamTest, IsErrorAfterAFailedDiskRead)
{
    HANDLE writeOnly = WrittenThenOpened("abc", GENERIC_WRITE);
    ASSERT_NE(writeOnly, nullptr);
    // The file does hold three bytes, so the count of 0 comes from the missing read right and must
    // be reported as an error, not as the end.
    HandleStream wrapped(writeOnly, OPEN_READ);
    char buf[4];
    EXPECT_EQ(wrapped.Read(buf, 3), 0u);
    EXPECT_TRUE(wrapped.IsError());
    EXPECT_FALSE(wrapped.IsEOF());
}

TEST_F(StreamTest, CloneOfAMemoryStreamHasItsOwnCopyAndPosition)
{
    FileStream s;
    OpenOver(s, "abcdef");
    char buf[8] = {};
    s.Read(buf, 2);
    Stream* copy = s.Clone();
    ASSERT_NE(copy, nullptr);
    // Closing the source first proves that the clone does not depend on its memory. The clone took
    // over position 2, so 4 bytes remain to be read.
    s.Close();
    EXPECT_EQ(copy->Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_TRUE(copy->IsEOF());
    delete copy;
}

TEST_F(StreamTest, CloneOfAWriteStreamWritesToTheSameFile)
{
    FileStream s;
    ASSERT_TRUE(s.Open("c.txt", OPEN_WRITE));
    s.Write("one ", 4);
    Stream* copy = s.Clone();
    ASSERT_NE(copy, nullptr);
    // The clone carries on behind "one " rather than at the start of the file.
    EXPECT_EQ(copy->Write("two", 3), 3u);
    delete copy;
    s.Close();
    EXPECT_EQ(ReadFile("c.txt"), "one two");
}

TEST_F(StreamTest, ZeroByteFileOpensAndIsAtItsEnd)
{
    FileStream s;
    OpenOver(s, "");
    EXPECT_EQ(s.MemorySize(), 0u);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0u);
    EXPECT_TRUE(s.IsEOF());
}
