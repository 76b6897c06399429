#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Time notations of subtitle documents. A tick is 1/250 second.
//   tick notation       h:m:s:t
//   millisecond forms   h.m.s.ms and h:m:s.ms
//   edit-unit notation  h:m:s:e (frames at the time-code rate)
// Fields read like sscanf's %u; arithmetic is 64-bit and saturates.

constexpr int TicksPerSecond = 250;

// Reads "%u:%u:%u:%u"; 0 unless all four fields are there. A field of 2^31
// or more (or negative) counts as 0. The result saturates at INT_MAX.
int DLPTimeToTicks(const char *text);
int tickTimeToTicks(std::string_view text);

// Rewrites an edit-unit time in tick notation: the last field e becomes
// 250 * e * denominator / numerator (at least three digits). Other texts, or
// a zero numerator, come back unchanged.
std::string fromEditToTicks(const std::string &text, int numerator, int denominator);

// Rewrites a millisecond time as "h:m:s:ticks"; other texts come back
// unchanged.
std::string fromMilliToTicks(const std::string &text);

// The ticks of an edit-unit or millisecond time: what DLPTimeToTicks reads
// from the rewritten text, without writing it.
int editTimeToTicks(std::string_view text, int numerator, int denominator);
int milliTimeToTicks(std::string_view text);

// True when the text reads as four numbers separated by `a`, `b`, `c`.
bool readsAsFourNumbers(std::string_view text, char a, char b, char c);

// Saturating int arithmetic for tick values.
int addTicks(int a, int64_t b);
int clampTicks(int64_t value);
