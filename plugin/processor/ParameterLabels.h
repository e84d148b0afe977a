// SPDX-License-Identifier: ISC
#pragma once

namespace brinmoor {

// The names the user reads for the values of `key`, `scale`, `style`, `sound` and `variation`,
// shared by the editor and the command-line tool. Each takes a parameter value and truncates it;
// values outside the table are held at its ends (host automation can deliver any float).
const char* keyName(float value);
const char* scaleName(float value);
const char* styleName(float value);
const char* soundName(float value);
const char* variantCaption(float value);

} // namespace brinmoor
