// The book resource of the running executable, read in place: the mapped
// resource lives as long as the module, so nothing needs freeing.
#include <windows.h>

#include "reader/book/loading.h"

std::unique_ptr<TFile> OpenBookResourceStream(void* Module) {
    HMODULE M = static_cast<HMODULE>(Module);
    HRSRC Info = FindResourceA(M, "PAGORIX", MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (!Info) return nullptr;
    const DWORD Size = SizeofResource(M, Info);
    HGLOBAL Handle = LoadResource(M, Info);
    const void* Data = Handle ? LockResource(Handle) : nullptr;
    if (!Data || Size == 0 || Size > 0x7FFFFFFF) return nullptr;
    return std::make_unique<TPtrFile>(Data, int32_t(Size));
}
