#pragma once

// Where a hypothesis's or evidence row's identity is kept in a document. Identities are made
// by the page (random, so that rows added independently in two analysts' copies of a matrix
// never share one) and let the copies be lined up again however their rows were moved or
// renamed.

#include <string_view>

namespace veradin {

// The attribute of <HYPOTHESIS> and <EVIDENCE> that holds the identity. The format defines
// no attributes on these elements and a reader of it passes over attributes it does not look
// for, so the older tool reads the document as before: the attribute is neither text nor an
// element, so it moves or hides no child that the older tool reads.
inline constexpr std::string_view kIdentityAttribute = "VERADIN-ID";

} // namespace veradin
