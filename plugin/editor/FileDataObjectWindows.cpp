// SPDX-License-Identifier: ISC
#include "ComObjectWindows.h"
#include "FileDragWindows.h"

#include <shlobj.h>

#include <cstring>
#include <new>

namespace brinmoor {

namespace {

const FORMATETC kFileFormat = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

// Every GetData hands out a copy: the target frees what it receives (ReleaseStgMedium).
HGLOBAL copyOf(HGLOBAL block) {
    const SIZE_T size = ::GlobalSize(block);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) return nullptr;
    const void* from = ::GlobalLock(block);
    void* to = ::GlobalLock(copy);
    if (from != nullptr && to != nullptr) std::memcpy(to, from, size);
    if (from != nullptr) ::GlobalUnlock(block);
    if (to != nullptr) ::GlobalUnlock(copy);
    if (from != nullptr && to != nullptr) return copy;
    ::GlobalFree(copy);
    return nullptr;
}

// The dragged file as CF_HDROP, the format Windows hosts read a dropped file from. A target may
// keep its reference after the drop, so the object lives as long as its last reference.
class FileDataObject final : public ComObject<IDataObject, IID_IDataObject> {
  public:
    explicit FileDataObject(HGLOBAL files) : files_(files) {}
    ~FileDataObject() override { ::GlobalFree(files_); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (medium == nullptr) return E_INVALIDARG;
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK) return offered;
        HGLOBAL copy = copyOf(files_);
        if (copy == nullptr) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DATA_E_FORMATETC; }
    // Some targets ask with lindex 0 instead of -1; the index means nothing for a whole file list.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (format == nullptr) return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out != nullptr) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    // Explorer stores its own notes here (the effect it performed); nothing of ours depends on them.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (formats == nullptr) return E_INVALIDARG;
        *formats = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC format = kFileFormat;
        return ::SHCreateStdEnumFmtEtc(1, &format, formats);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  private:
    HGLOBAL files_;
};

} // namespace

IDataObject* makeFileDataObject(const std::string& utf8Path) {
    HGLOBAL files = dropFilesFor(utf8Path);
    if (files == nullptr) return nullptr;
    auto* object = new (std::nothrow) FileDataObject(files);
    if (object == nullptr) ::GlobalFree(files);
    return object;
}

} // namespace brinmoor
