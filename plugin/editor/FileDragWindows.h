// SPDX-License-Identifier: ISC
#pragma once

#include "FileDrag.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <ole2.h>

#include <string>

// The pieces of the Windows drag (FileDragWindows.cpp) that a test reaches without dragging.
namespace brinmoor {

// The CF_HDROP block for one file: a DROPFILES header and the path in UTF-16, '/' turned into '\',
// ended by the name's NUL and the list's. Movable global memory the caller frees (GlobalFree);
// nullptr when the path is empty, not valid UTF-8 or holds a NUL.
HGLOBAL dropFilesFor(const std::string& utf8Path);

// A data object that offers that block as CF_HDROP and nothing else, holding one reference;
// nullptr when dropFilesFor has no block for the path.
IDataObject* makeFileDataObject(const std::string& utf8Path);

// What DoDragDrop's result and the effect the target chose mean for the drag.
DragOutcome dragOutcomeOf(HRESULT result, DWORD effect);

} // namespace brinmoor
