// TEMP: the two buffer converters until exec/CharCode.cpp is in main. Remove on merge.
namespace exec {
namespace {
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// B0 A1 has an even lead: A1 - 2 = 9F and (B1 >> 1) + 30 = 88, giving 88 9F.
void EucPair(unsigned char& c1, unsigned char& c2) {
  if (c1 % 2 == 0) {
    c2 = static_cast<unsigned char>(c2 - 2);
  } else {
    c2 = static_cast<unsigned char>(c2 - 0x61);
    // Steps over 7F, which is no Shift_JIS trail byte: E0 - 61 = 7F becomes 80.
    if (c2 > 0x7E) c2 = static_cast<unsigned char>(c2 + 1);
  }
  unsigned char h = static_cast<unsigned char>(c1 + 1);
  h = static_cast<unsigned char>(h >> 1);
  // Leads jump from 9F to E0, hence the second offset from DF on.
  c1 = static_cast<unsigned char>(h + (c1 < 0xDF ? 0x30 : 0x70));
}
void SjisPair(unsigned char& s1, unsigned char& s2) {
  if (s2 < 0x9F) {
    s1 = static_cast<unsigned char>(s1 < 0xA0 ? 2 * s1 - 0x61 : 2 * s1 + 0x1F);
    s2 = static_cast<unsigned char>(s2 <= 0x7F ? s2 + 0x61 : s2 + 0x60);
  } else {
    // The cast drops the carry: 2 * (88 + 50) = 1B0 becomes B0.
    s1 = static_cast<unsigned char>(s1 < 0xA0 ? 2 * (s1 + 0x50) : 2 * (s1 + 0x10));
    s2 = static_cast<unsigned char>(s2 + 2);
  }
}
template <void (*Pair)(unsigned char&, unsigned char&)>
unsigned char Walk(char* bytes, int count) {
  unsigned char* b = reinterpret_cast<unsigned char*>(bytes);
  for (int i = 0; i < count; ++i) {
    if (!IsLead(b[i])) continue;
    // A lead without its trail byte stays unconverted and is returned; 0 means none was left.
    if (i == count - 1) return b[i];
    Pair(b[i], b[i + 1]);
    // Skips the trail byte, which may itself look like a lead.
    ++i;
  }
  return 0;
}
}  // namespace
unsigned char EucToSjisBuffer(char* bytes, int count) { return Walk<EucPair>(bytes, count); }
unsigned char SjisToEucBuffer(char* bytes, int count) { return Walk<SjisPair>(bytes, count); }
}  // namespace exec
