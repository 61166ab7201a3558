// The metadata family: containers of a movie's or a track's metadata
// (reference counted: copy, retain, release), their items (storage format,
// key format, key, value, data type, locale) and properties. Changes go
// straight into the owner's user data (metadata_store.h), so they reach the
// file when the movie is saved.
#pragma once

#include <span>

#include "objects.h"

namespace zelkqt::standin {

std::span<const Call> MetaDataCalls();

// Containers alive (references not yet released), for the test controls.
size_t LiveMetaDataReferences();

}  // namespace zelkqt::standin
