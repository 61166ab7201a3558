// How the host offers a routine of the host contract (zelk/host_abi.h).
//
// Every offered routine opens the same way: find the current host, answer
// the contract's missing answer when there is none, and record the call with
// a detail of its arguments. OfferRecorded writes that opening once around a
// body that receives the host first and the contract's arguments after it:
//
//   void* NewPicture(Host& host, int32_t width, int32_t height, int32_t depth);
//   OfferRecorded<abi::NewPicture, kSizeDetail, &NewPicture>(host);
//
// A call the host's fault plan fails (zelk/simhost/faults.h) is recorded and
// answered as a host without the routine answers.
//
// A body whose type is not the contract's (host first) does not compile.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zelk/host_abi.h"
#include "zelk/simhost/faults.h"
#include "zelk/simhost/host.h"

namespace zelk::simhost {

// What the call record keeps of a call's arguments; nullopt: the host ignores
// the call (nothing is recorded or run, the caller gets the missing answer).
using CallDetail = std::optional<std::string>;

// Details most routines record.
inline constexpr auto kNoDetail = [](const Host&, auto...) -> CallDetail { return std::string(); };
// The name and serial of the object the call is about ("Picture #3").
inline constexpr auto kObjectName = [](const Host& host, void* object, auto...) -> CallDetail {
  return host.NameOf(object);
};
// The same, with calls about nil ignored.
inline constexpr auto kObjectNameUnlessNil = [](const Host& host, void* object) -> CallDetail {
  if (object == nullptr) return std::nullopt;
  return host.NameOf(object);
};
// A text argument as given, "" for null.
inline constexpr auto kText = [](const Host&, const char* text) -> CallDetail {
  return std::string(text != nullptr ? text : "");
};

template <abi::HostRoutine C, class Fn = typename C::Fn>
struct OfferedRoutine;

template <abi::HostRoutine C, class R, class... A>
struct OfferedRoutine<C, R(A...)> {
  using Body = R (*)(Host&, A...);

  // The routine the resolver hands to plugins.
  template <auto detail, Body body>
  static R Entry(A... arguments) {
    Host* host = Host::CurrentOrNull();
    if (host == nullptr) return abi::MissingAnswer<C>();
    CallDetail recorded = detail(std::as_const(*host), arguments...);
    if (!recorded) return abi::MissingAnswer<C>();
    host->Record(HostEvent::Kind::kCall, C::kName, std::move(*recorded));
    if (RoutineFails<C>(*host)) return abi::MissingAnswer<C>();
    return body(*host, arguments...);
  }
};

// Offers `body` under the contract `C`, recording each call with `detail`,
// a callable (const Host&, arguments...) -> CallDetail.
template <abi::HostRoutine C, auto detail, auto body>
void OfferRecorded(Host& host) {
  using Offered = OfferedRoutine<C>;
  static_assert(std::is_same_v<decltype(body), typename Offered::Body>,
                "an offered routine has the contract's type, with the host first");
  host.Offer<C>(&Offered::template Entry<detail, body>);
}

}  // namespace zelk::simhost
