// UTF-8 text helpers: free functions over UTF-8 text held in std::string.
//
// Names, JSON and XML text, widget text and most game text travel as UTF-8.
// These helpers work on it by code point: decoding and encoding, conversion
// from and to 16-bit text, length and erasure by code point, counting,
// replacing and removing, splitting, letter and digit tests, the four case
// transforms of the widget styles and the text field's backspace.
//
// Decoding never reads past the end of the text. Malformed bytes are skipped
// or decoded as each function says; nothing is reported.
//
// Sections: code points; 16-bit text; length and erasure; counting, replacing
// and removing; splitting; letters and digits; case; last code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- code points ------------------------------------------------------------

// Walks the bytes: < 0x80 is one code point; 110xxxxx, 1110xxxx and 11110xxx
// take 1, 2 and 3 following bytes whatever those bytes are (values are used
// as they come, surrogates and values up to 0x1FFFFF included); any other byte
// (a stray continuation byte, 0xF8-0xFF) is skipped. A sequence cut off by the
// end of the text decodes to U+FFFD.
std::vector<uint32_t> UTF8ToCodePoints(const std::string& text);
std::vector<uint32_t> UTF8ToCodePoints(const char* bytes, size_t length);

// Encodes every value it is given, 1 to 4 bytes each (surrogates as 3 bytes).
std::string CodePointsToUTF8(const std::vector<uint32_t>& codePoints);

// Appends the code point's 1-4 bytes; values above 0x10FFFF append nothing.
// Both argument orders are in use.
void AppendUTF8(uint32_t codePoint, std::string& text);
void AppendUTF8(std::string& text, uint32_t codePoint);

// --- 16-bit text --------------------------------------------------------------

// UTF-16 to UTF-8 with surrogate pairs joined; a lone surrogate is encoded by
// itself (three bytes).
std::string UTF16ToUTF8(const std::u16string& text);
std::string UTF16ToUTF8(const char16_t* units, size_t count);

// UTF-8 to UTF-16: code points above U+FFFF become surrogate pairs; stray
// bytes are skipped; surrogate values, values above 0x10FFFF and sequences cut
// off by the end become U+FFFD.
std::u16string UTF8ToUTF16(const std::string& text);
std::u16string UTF8ToUTF16(const char* bytes, size_t length);

// --- length and erasure ---------------------------------------------------

// Number of code points: the bytes that are not continuation bytes.
int UTF8Length(const std::string& text);

// Removes count code points starting at code point start (to the end when
// fewer remain); nothing when start is not below the number of code points
// or count is not positive. UTF8SubString is the same operation.
void UTF8Erase(std::string& text, int start, int count);
void UTF8SubString(std::string& text, int start, int count);

// --- counting, replacing and removing --------------------------------------

// Non-overlapping occurrences of what, left to right, by code points; 0 when
// what is empty. UTF8Compare is the same operation (it counts, it does not
// compare).
int UTF8Count(const std::string& text, const std::string& what);
int UTF8Compare(const std::string& text, const std::string& what);

// Every non-overlapping occurrence of find replaced by with; a copy of text
// when find is empty.
std::string UTF8ReplaceAll(const std::string& text, const std::string& find, const std::string& with);

// Occurrences of what removed. Mode 0: every one; mode 1: those repeated at
// the start; mode 2: those repeated at the end. Any other mode or an empty
// what gives a copy. UTF8Replace is the same operation.
std::string UTF8Remove(const std::string& text, const std::string& what, int mode);
std::string UTF8Replace(const std::string& text, const std::string& what, int mode);

// --- splitting --------------------------------------------------------------

// Clears pieces and appends every non-empty piece between occurrences of the
// delimiter. False (pieces untouched) when the delimiter is empty.
bool SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces);

// At the first occurrence of separator: head = the text before it, tail = the
// text after it, result = its byte index. Without one: head = text, tail
// emptied, result -1.
int SplitFirst(const std::string& text, std::string& head, const std::string& separator, std::string& tail);

// --- letters and digits -----------------------------------------------------

// True when the text is not empty and every byte is 0-9.
bool IsDigits(const std::string& text);

// True for A-Z, a-z or a code point that the case table changes.
bool IsLetter(uint32_t codePoint);

// True when the text is not empty and every code point is a letter.
bool UTF8IsAlpha(const std::string& text);

// --- case -------------------------------------------------------------------

// A-Z and the accented capitals of the table (À Á Â Ç È É Ê Ë Í Î Ï Ñ Ó Ô Ù Ú
// Û Ü, and Ÿ U+0178 with ÿ U+00FF) to their small letters and back; every
// other code point unchanged (ß, Ã, Ä, Å, Æ, Ì, Ò, Õ, Ö, Ø and Ý stay).
uint32_t CodePointToLower(uint32_t codePoint);
uint32_t CodePointToUpper(uint32_t codePoint);

std::string UTF8ToLowerCase(const std::string& text);
std::string UTF8ToUpperCase(const std::string& text);

// Blank, TAB and LF start a word: its first code point upper case, the rest
// lower case.
std::string UTF8ToTitleCase(const std::string& text);

// The first code point of the text and the first after each "." that is not
// blank, TAB or LF goes upper case (digits and signs take that place too);
// every other code point lower case.
std::string UTF8ToSentenceCase(const std::string& text);

// Second entry points for zero-terminated text; null reads as "".
std::string UTF8ToLowerCase(const char* text);
std::string UTF8ToUpperCase(const char* text);
std::string UTF8ToTitleCase(const char* text);
std::string UTF8ToSentenceCase(const char* text);

// --- last code point ----------------------------------------------------------

// Removes the last code point and returns its bytes; "" for an empty text.
std::string UTF8PopLast(std::string& text);
// Second entry point; a null text gives "".
std::string UTF8PopLast(std::string* text);

// Index of the lead byte of the sequence holding the byte at the index: walks
// back over continuation bytes, stopping at 0. An index past the end is taken
// as the last byte; an empty text gives 0.
int UTF8FindLeadByte(const std::string& text, int byteIndex);
