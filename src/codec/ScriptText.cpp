/*
 * Converts EUC-JP at both edges, so a byte replaced on reading is not restored by ScriptBytes.
 */
#include "codec/ScriptText.h"

#include "codec/EucConverter.h"

namespace codec {

ScriptText ScriptText::FromScriptBytes(std::string bytes, CharSet charSet, size_t* unread) {
  // Zeroed first, so sets that need no conversion report 0 too.
  if (unread) *unread = 0;
  if (charSet == CharSet::Euc) {
    EucLoss loss;
    bytes.resize(EucToSjisInPlace(bytes.data(), bytes.size(), &loss));
    if (unread) *unread = loss.replaced;
  }
  return ScriptText(std::move(bytes), charSet);
}

std::string ScriptText::ScriptBytes() const {
  return m_set == CharSet::Euc ? SjisToEuc(m_bytes) : m_bytes;
}

}  // namespace codec
