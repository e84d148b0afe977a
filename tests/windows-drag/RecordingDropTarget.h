// SPDX-License-Identifier: ISC
#pragma once

// A drop target as a Windows host registers one (RegisterDragDrop): it accepts a CF_HDROP drop as
// a copy, reads every dropped file while the drop happens, as hosts do, and counts what it saw.
// Everything runs on the thread that registered it.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace brinmoor::test {

struct DroppedFile {
    std::wstring path;
    std::string bytes;
    bool readable = false;
};

class RecordingDropTarget final : public IDropTarget {
  public:
    int enters = 0;
    int overs = 0;
    int leaves = 0;
    int drops = 0;
    // Starts at -1,-1 so that no point the drag reports can match it before the first DragEnter or
    // DragOver has run.
    POINTL lastPoint{-1, -1};
    std::vector<DroppedFile> received;

    // Answers only for IUnknown and IDropTarget. The out pointer is cleared first, so any refusal
    // leaves it null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (!::IsEqualIID(iid, IID_IUnknown) && !::IsEqualIID(iid, IID_IDropTarget)) return E_NOINTERFACE;
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    // references_ starts at 1 for the creator's reference, so the creator releases once after
    // RevokeDragDrop. The object deletes itself when the count reaches zero.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = --references_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        ++enters;
        lastPoint = at;
        // Whether files are offered is decided once, on entry. DragOver gets no data object, so it
        // reuses offered_.
        offered_ = offersFiles(data);
        *effect = accepted(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL at, DWORD* effect) override {
        ++overs;
        lastPoint = at;
        *effect = accepted(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        ++leaves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        ++drops;
        lastPoint = at;
        *effect = accepted(*effect);
        // Files are read inside Drop, after the effect is chosen, so they are read before
        // DoDragDrop returns to the source.
        readFiles(data);
        return S_OK;
    }

  private:
    static FORMATETC fileFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

    static bool offersFiles(IDataObject* data) {
        FORMATETC format = fileFormat();
        return data != nullptr && data->QueryGetData(&format) == S_OK;
    }

    // Offers a copy only when files were offered and the source allows copying. For example,
    // allowed COPY|MOVE (3) gives COPY (1), while allowed MOVE (2) alone gives NONE.
    DWORD accepted(DWORD allowed) const {
        return offered_ && (allowed & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }

    void readFiles(IDataObject* data) {
        FORMATETC format = fileFormat();
        STGMEDIUM medium{};
        // If the drop gives no CF_HDROP medium, nothing is recorded; drops is still counted.
        if (data->GetData(&format, &medium) != S_OK) return;
        auto drop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks DragQueryFileW for the number of files rather than a name.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The first call returns the length without the terminator, so one more wchar is
            // reserved. The resize trims back to the characters actually copied.
            std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            path.resize(::DragQueryFileW(drop, i, &path[0], static_cast<UINT>(path.size())));
            received.push_back(readFile(path));
        }
        ::ReleaseStgMedium(&medium);
    }

    static DroppedFile readFile(const std::wstring& path) {
        DroppedFile file;
        file.path = path;
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        // A path that cannot be opened is still recorded, with readable false and no bytes.
        if (handle == INVALID_HANDLE_VALUE) return file;
        char chunk[4096];
        DWORD got = 0;
        // Stops when ReadFile fails or reports zero bytes, which is end of file. Chunks are
        // appended in order.
        while (::ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0)
            file.bytes.append(chunk, got);
        file.readable = true;
        ::CloseHandle(handle);
        return file;
    }

    LONG references_ = 1;
    bool offered_ = false;
};

} // namespace brinmoor::test
