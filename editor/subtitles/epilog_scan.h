#pragma once

#include <cstddef>

// What follows the root element of a document: white space, comments and
// processing instructions, then perhaps text that is junk. Fed the bytes
// after the root's end tag in document order (in any number of calls), it
// finds where such junk starts and on which line, counting line ends as
// Expat does (CR, LF, CR LF). Where Expat stops with an error in that text
// depends on how much of it a read has seen; where the junk starts does not.
class EpilogScan
{
public:
    // Scanning starts at the document offset `at`, which lies on `line`.
    void start(long long at, unsigned long line);
    bool started() const { return m_started; }
    // Bytes that only count for the line: the end tag of the root.
    void passOver(const char *data, size_t size);
    void feed(const char *data, size_t size);
    // The junk's document offset, -1 while none is seen, and its line.
    long long junkAt() const { return m_junkAt; }
    unsigned long junkLine() const { return m_junkLine; }

private:
    enum class State { Space, Lt, LtBang, LtBangDash, Comment, Pi };
    void countLine(char c);

    bool m_started = false;
    State m_state = State::Space;
    long long m_at = 0; // offset of the next byte fed
    unsigned long m_line = 1;
    bool m_afterCr = false;
    int m_run = 0;            // dashes before '>' in a comment, '?' before it in a processing instruction
    long long m_markupAt = 0; // where the '<' of the markup being read is
    unsigned long m_markupLine = 1;
    long long m_junkAt = -1;
    unsigned long m_junkLine = 0;
};
