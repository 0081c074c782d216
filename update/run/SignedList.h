#pragma once

#include <optional>
#include <string>

#include "update/list/ListSignature.h"
#include "update/list/SignedListContent.h"
#include "update/run/RunSettings.h"

namespace tarn {

// Signed patch lists. Each step raises ERunFailed with the player's reason,
// after logging the cause.

// options.ini's PublicKey as a key; nothing when the line is absent.
std::optional<ListPublicKey> PinnedKey(const RunSettings& settings);

// Fetches files.lst.sig from mirror, the address that served the list (the
// two belong together), into memory.
std::string FetchSignature(const std::string& mirror);

// Before the list is read at all: nothing unsigned is parsed. signature: the
// bytes as served.
void CheckSignature(const ListPublicKey& key, const std::string& listPath,
                    const std::string& signature);

// Once the signature matched with key: the list must be of the settings'
// channel, unexpired, newer than any accepted before for this key and
// channel, and every entry whole with its strong digest
// (our own format: judged strictly, EDamagedList otherwise). Returns those
// digests by path.
ListSha256 AcceptSignedList(const ListPublicKey& key, const std::string& listPath,
                            const RunSettings& settings);

}  // namespace tarn
