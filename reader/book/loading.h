// Loading a book: the fixed header, the image, anchor and style blocks and
// the page table. Pages stay compressed in the source until shown.
//
// Nothing in the data is trusted: every count, length and offset is checked
// against what is left, bzip2 errors and early stream ends are reported,
// and no decompression buffer grows past MaxBlockBytes. Every failure
// leaves as EBookError whose message says what is wrong and where.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/MyClasses.h"
#include "reader/book/bookclass.h"

// Largest decompressed block: far above any real book's.
constexpr int64_t MaxBlockBytes = int64_t(256) << 20;
// Largest page width (a two-page book's whole spread) or height, in
// pixels. No screen shows more (the widest, 8K, are 7680 pixels wide) and
// books are laid out for ordinary screens, far below it; a larger size is
// a damaged header. Each side must also be at least one pixel, and so
// must each page of a two-page book shown alone (BookWidth / 2).
constexpr int32_t MaxPageSide = 16384;

// The book's source: the "PAGORIX" resource of Module (win32 only; nullptr
// is the running executable), else "book.bin" in the current directory,
// else "c:\save\book.bin", both opened read-only. Returns nullptr when
// none of them can be had; no file is ever created.
std::unique_ptr<TFile> OpenBookSource(void* Module = nullptr);
// The RCDATA resource "PAGORIX" of Module (an HMODULE, nullptr for the
// running executable) as a stream over the mapped resource, or nullptr
// (always nullptr outside Windows). The stream must not outlive Module.
std::unique_ptr<TFile> OpenBookResourceStream(void* Module = nullptr);

// Fills Book (a fresh TBook) from OpenBookSource(). OnHeader, when given,
// is called exactly once, after the header and before the first block; a
// header whose page size is out of range (see MaxPageSide) fails before
// it. Throws EBookError, EBookMemory when memory ran out; Book is then
// partly filled.
void LoadBookResource(TBook& Book, const TNotify& OnHeader = {});
// The same from a given source stream, which Book takes over.
void LoadBook(TBook& Book, std::unique_ptr<TFile> Source, const TNotify& OnHeader = {});

// Reads one compressed block (int32 n, then an n-byte bzip2 stream) at
// Source's position into Target, which then holds exactly the decompressed
// bytes at position 0; Source ends up just after the block. The output
// buffer starts at 10 n bytes and grows by n rounded up to 256. Throws
// EBookError naming What for a short block, a stream error, a stream that
// ends before its end marker, or output beyond MaxBlockBytes, and
// std::bad_alloc when memory runs out. Bytes after the end marker are
// ignored.
void DecompressBlock(TFile& Source, TMemFile& Target, const std::string& What = "block");
// Reads Page's block from Source (at Page.Offset: reserved byte, L, then L
// payload bytes holding one compressed block) and builds its lines. Throws
// EBookError; the page is then left without lines, not Unloaded. When
// memory runs out it throws EBookMemory and leaves the page Unloaded, so
// that it is read again when next asked for.
void LoadPageLines(TPage& Page, TFile& Source);
