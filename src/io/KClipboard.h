// The clipboard: plain text for edit fields, and whole XML elements under
// formats registered by name, through which settings, multiparameters,
// analyser data, colours and equalizer points are copied and pasted.
//
// Every failure raises a KException (code 0) whose message is one of
// "System memory error occured. ", "Error opening system clipboard. ",
// "Error accessing clipboard. " and "No data present in clipboard. ",
// followed by the system's text when a system call failed.
#pragma once

#include <cstdint>

#include "core/KMemory.h"
#include "core/KString.h"

class KMemoryStream;
class KXMLItem;

// The standard text formats.
constexpr uint32_t KClipboardFormatText = 1;          // 8-bit text, zero-terminated
constexpr uint32_t KClipboardFormatUnicodeText = 13;  // UTF-16 text, zero-terminated

// The names the framework's users register; each format holds one XML element.
inline constexpr const char* KClipboardAudioPluginSettings = "KAudioPluginSettings";
inline constexpr const char* KClipboardMultiParameter = "KelvaneMultiParameter";
inline constexpr const char* KClipboardAnalyzerSpectrum = "KAnalyzerSpectrum";
inline constexpr const char* KClipboardAnalyzerResults = "KAnalyzerResults";
inline constexpr const char* KClipboardColor = "KelvaneColor";  // root element "KColor"
inline constexpr const char* KClipboardEqualizerPoints = "eqeqpoint";

// [user-interface] The format of a name; the same name always gives the same
// format, so users register again before every copy and paste. An empty name gives 0.
uint32_t KRegisterClipboardFormat(const KString& name);

// [user-interface] Replaces the clipboard's content by the bytes under one
// format. An empty buffer changes nothing.
void KClipboardPutData(uint32_t format, KByteBufferRef bytes);
// [user-interface] The text as UTF-16 with its terminating zero (so an empty
// text still replaces the content).
void KClipboardPutText(const KString& text);
// [user-interface] The bytes written to the stream (its buffer is compacted first).
void KClipboardPutStream(uint32_t format, KMemoryStream& stream);
// [user-interface] The element as an indented "utf-8" document with its
// declaration, without a terminating zero.
void KClipboardPutXML(uint32_t format, const KXMLItem& element);

// [user-interface] Replaces the buffer's content by all bytes the clipboard
// holds under the format (other holders of a shared buffer keep theirs).
void KClipboardGetData(uint32_t format, KByteBufferRef& bytes);
// [user-interface] The UTF-16 text up to its first zero; when that fails in any
// way, the 8-bit text up to its first zero, widened as every 8-bit text.
KString KClipboardGetText();
// [user-interface] The format's bytes become the stream's content, position at the start.
void KClipboardGetStream(uint32_t format, KMemoryStream& stream);
// [user-interface] Parses the format's data into the element (no decompression
// is tried; bytes after the root element are ignored). False when the data holds
// no tag at all; malformed data raises the parser's content error.
bool KClipboardGetXML(uint32_t format, KXMLItem& element);
