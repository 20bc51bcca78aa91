// The book resource of the running executable, read in place: the mapped
// resource lives as long as the module, so nothing needs freeing.
#include <windows.h>

#include "reader/book/loading.h"

std::unique_ptr<TFile> OpenBookResourceStream() {
    HRSRC Info = FindResourceA(nullptr, "PAGORIX", MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!Info) return nullptr;
    const DWORD Size = SizeofResource(nullptr, Info);
    HGLOBAL Handle = LoadResource(nullptr, Info);
    const void* Data = Handle ? LockResource(Handle) : nullptr;
    if (!Data || Size == 0 || Size > 0x7FFFFFFF) return nullptr;
    return std::make_unique<TPtrFile>(Data, int32_t(Size));
}
