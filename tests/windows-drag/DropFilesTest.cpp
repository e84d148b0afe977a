// SPDX-License-Identifier: ISC
// The Windows drag's pieces without a drag: the CF_HDROP block read back the way a host reads it
// (DragQueryFileW), the data object a target queries, and how a drag's end is told.
#include "DragOutcomePrinting.h"
#include "FileDragWindows.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <thread>
#include <vector>

namespace brinmoor {
namespace {

// Every name in a CF_HDROP block, as a drop target reads them.
std::vector<std::wstring> namesIn(HGLOBAL block) {
    std::vector<std::wstring> names;
    auto drop = static_cast<HDROP>(block);
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, &name[0], static_cast<UINT>(name.size())));
        names.push_back(name);
    }
    return names;
}

struct PathCase {
    const char* utf8;
    const wchar_t* wide;
};

const PathCase kPaths[] = {
    {"C:\\Users\\ana\\Canci\xc3\xb3n \xc3\xb1.mid", L"C:\\Users\\ana\\Canci\u00f3n \u00f1.mid"},
    {"C:\\M\xc3\xbasica\\tema #1 (vers\xc3\xb3n 2).mid", L"C:\\M\u00fasica\\tema #1 (vers\u00f3n 2).mid"},
    // A character beyond UTF-16's first plane becomes a surrogate pair.
    {"C:\\x\\\xf0\x9f\x8e\xb5 melod\xc3\xad"
     "a.mid",
     L"C:\\x\\\U0001F3B5 melod\u00eda.mid"},
    {"C:/Users/ana/Dragged MIDI/tema.mid", L"C:\\Users\\ana\\Dragged MIDI\\tema.mid"},
    {"\\\\server\\m\xc3\xbasica\\bajo.mid", L"\\\\server\\m\u00fasica\\bajo.mid"},
};

TEST(WindowsDropFiles, OnePathSurvivesAsTheHostReadsIt) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.utf8);
        HGLOBAL block = dropFilesFor(c.utf8);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(namesIn(block), std::vector<std::wstring>{c.wide});

        const std::wstring expected = c.wide;
        const auto* header = static_cast<const DROPFILES*>(::GlobalLock(block));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->pFiles, sizeof(DROPFILES));
        EXPECT_TRUE(header->fWide);
        // The name, its NUL and the NUL that ends the list.
        ASSERT_GE(::GlobalSize(block), sizeof(DROPFILES) + (expected.size() + 2) * sizeof(wchar_t));
        const auto* names =
            reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(header) + header->pFiles);
        EXPECT_EQ(std::wstring(names, expected.size()), expected);
        EXPECT_EQ(names[expected.size()], L'\0');
        EXPECT_EQ(names[expected.size() + 1], L'\0');
        ::GlobalUnlock(block);
        ::GlobalFree(block);
    }
}

TEST(WindowsDropFiles, NoBlockForAPathThatCannotBeNamed) {
    const std::string refused[] = {
        "",
        "C:\\x\\\xff\xfe.mid",              // not UTF-8
        "C:\\x\\Canci\xc3.mid",             // a sequence cut short
        std::string("C:\\x\\a\0b.mid", 12), // a NUL would end the list early
    };
    for (const std::string& path : refused)
        EXPECT_EQ(dropFilesFor(path), nullptr) << path;
}

FORMATETC formatOf(CLIPFORMAT format, DWORD media) {
    return {format, nullptr, DVASPECT_CONTENT, -1, media};
}

TEST(WindowsDropFiles, TheDataObjectOffersTheFileAsCfHdropAndNothingElse) {
    IDataObject* data = makeFileDataObject("C:\\tmp\\Canci\xc3\xb3n \xc3\xb1.mid");
    ASSERT_NE(data, nullptr);

    FORMATETC files = formatOf(CF_HDROP, TYMED_HGLOBAL);
    EXPECT_EQ(data->QueryGetData(&files), S_OK);
    // Each request gets a block of its own, which the target frees.
    for (int request = 0; request < 2; ++request) {
        STGMEDIUM medium{};
        ASSERT_EQ(data->GetData(&files, &medium), S_OK);
        EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
        EXPECT_EQ(namesIn(medium.hGlobal), std::vector<std::wstring>{L"C:\\tmp\\Canci\u00f3n \u00f1.mid"});
        ::ReleaseStgMedium(&medium);
    }

    FORMATETC text = formatOf(CF_UNICODETEXT, TYMED_HGLOBAL);
    FORMATETC stream = formatOf(CF_HDROP, TYMED_ISTREAM);
    STGMEDIUM none{};
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&text, &none), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(&stream), DV_E_TYMED);

    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    std::vector<CLIPFORMAT> listed;
    FORMATETC format{};
    while (formats->Next(1, &format, nullptr) == S_OK)
        listed.push_back(format.cfFormat);
    formats->Release();
    EXPECT_EQ(listed, std::vector<CLIPFORMAT>{CF_HDROP});
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);

    EXPECT_EQ(data->Release(), 0u);
}

TEST(WindowsDropFiles, DoDragDropsAnswerTellsTheOutcome) {
    struct Case {
        HRESULT result;
        DWORD effect;
        DragOutcome outcome;
    };
    const Case cases[] = {
        {DRAGDROP_S_DROP, DROPEFFECT_COPY, DragOutcome::Delivered},
        {DRAGDROP_S_DROP, DROPEFFECT_NONE, DragOutcome::NoTarget},
        {DRAGDROP_S_CANCEL, DROPEFFECT_NONE, DragOutcome::Cancelled},
        {E_OUTOFMEMORY, DROPEFFECT_NONE, DragOutcome::Failed},
        {E_UNEXPECTED, DROPEFFECT_COPY, DragOutcome::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragOutcomeOf(c.result, c.effect), c.outcome) << std::hex << c.result << " " << c.effect;
}

// A host whose editor thread joined COM's multithreaded mode cannot drag: no drag starts, and the
// editor points to saving instead.
TEST(WindowsFileDragStart, AThreadInComsMultithreadedModeCannotDrag) {
    DragStart start = DragStart::Started;
    bool made = true;
    std::thread host([&] {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        made = startFileDrag({0, "C:\\tmp\\tema.mid"}, start) != nullptr;
        ::CoUninitialize();
    });
    host.join();
    EXPECT_EQ(start, DragStart::Unavailable);
    EXPECT_FALSE(made);
}

TEST(WindowsFileDragStart, APathThatCannotBeNamedStartsNoDrag) {
    DragStart start = DragStart::Started;
    EXPECT_EQ(startFileDrag({0, "C:\\tmp\\\xff.mid"}, start), nullptr);
    EXPECT_EQ(start, DragStart::Failed);
}

TEST(WindowsFileDragStart, TheThresholdIsTheSystems) {
    EXPECT_EQ(dragThresholdX(), ::GetSystemMetrics(SM_CXDRAG));
    EXPECT_EQ(dragThresholdY(), ::GetSystemMetrics(SM_CYDRAG));
}

} // namespace
} // namespace brinmoor
