/*
 * Runs the scanner the header declares. start resets every field, passOver advances the offset and
 * line over bytes it does not judge, and feed judges bytes one at a time until junk is found. Both
 * share countLine, whose CR flag carries across calls.
 */
#include "editor/subtitles/epilog_scan.h"

void EpilogScan::start(long long at, unsigned long line)
{
    *this = EpilogScan();
    m_started = true;
    m_at = at;
    m_line = line;
}

void EpilogScan::countLine(char c)
{
    // A CR ends a line, and an LF ends one only when no CR came just before it, so CR LF counts
    // once even when split between two calls.
    if (c == '\r' || (c == '\n' && !m_afterCr))
        ++m_line;
    m_afterCr = c == '\r';
}

void EpilogScan::passOver(const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        countLine(data[i]);
    m_at += static_cast<long long>(size);
}

void EpilogScan::feed(const char *data, size_t size)
{
    for (size_t i = 0; i < size && m_junkAt < 0; ++i, ++m_at) {
        const char c = data[i];
        // A '<' that opens neither a comment nor a processing instruction makes the junk start at
        // that '<': for "<a" the junk is at the '<', not at the 'a'.
        const auto junkAtMarkup = [this] {
            m_junkAt = m_markupAt;
            m_junkLine = m_markupLine;
        };
        switch (m_state) {
        case State::Space:
            if (c == '<') {
                m_markupAt = m_at;
                m_markupLine = m_line;
                m_state = State::Lt;
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                m_junkAt = m_at;
                m_junkLine = m_line;
            }
            break;
        case State::Lt:
            if (c == '!')
                m_state = State::LtBang;
            else if (c == '?')
                m_state = State::Pi;
            else
                junkAtMarkup();
            m_run = 0;
            break;
        case State::LtBang:
            if (c == '-')
                m_state = State::LtBangDash;
            else
                junkAtMarkup();
            break;
        case State::LtBangDash:
            if (c == '-')
                m_state = State::Comment;
            else
                junkAtMarkup();
            break;
        case State::Comment:
            // The run counts consecutive dashes, so "-->" ends the comment but "<!-->" does not.
            if (c == '>' && m_run >= 2)
                m_state = State::Space;
            m_run = c == '-' ? m_run + 1 : 0;
            break;
        case State::Pi:
            if (c == '>' && m_run > 0)
                m_state = State::Space;
            m_run = c == '?' ? 1 : 0;
            break;
        }
        countLine(c);
    }
}
