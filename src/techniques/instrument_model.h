// Model numbers of the probe-capable instruments that the parameter record keys behaviour on.
// The instrument reports its model as an integer; the document keeps it. The numbers below are
// stand-in values chosen by this program. They must agree with the model
// table of the link's protocol constants once that exists, and then come from there.
#pragma once

namespace qrx {

inline constexpr int kModelSm00 = 900;   // stand-in value
inline constexpr int kModelSm10 = 910;   // stand-in value
inline constexpr int kModelSm20 = 920;   // stand-in value

} // namespace qrx
