// Outside Windows a program carries no resources: the book comes from a
// file (see OpenBookSource).
#include "reader/book/loading.h"

std::unique_ptr<TFile> OpenBookResourceStream(void*) {
    return nullptr;
}
