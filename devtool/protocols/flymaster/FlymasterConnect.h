#pragma once
// Connecting to a Flymaster instrument: the product request of either protocol, the answer's
// check, and the download generation its firmware gives.

#include "devtool/protocols/flymaster/SentenceLink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace flymaster {

constexpr const char kMakerName[] = "Flymaster";
constexpr const char kCurrentProductRequest[] = "$PFMSNP,\n";
constexpr const char kOldProductRequest[] = "$PBRSNP,*21\r\n";

struct Product {
  bool old = false;    // answered the old request (B1 NAV)
  std::string model;   // up to 40 characters
  std::string serial;  // up to 40
  std::uint32_t serialNumber = 0;
  std::string firmware;  // up to 10
  int generation = 0;    // 0 blocks, 1 paged memory, 2 signed memory
};

// The download generation: 0 for the old protocol, 1 for firmware older than "2.02", 2 from
// "2.02" on (compared as numbers: "10.0" is newer).
int DownloadGeneration(bool old, std::string_view firmware);

// Checks the fields of a product answer (at least 5; "$PBRSNP" for the old protocol, "$PFMSNP"
// with a known model and firmware newer than "1.03n" for the current one) into product.
bool ParseProductAnswer(std::span<const std::string_view> fields, bool old, Product& product);

// One product request of the protocol and its answer within 800 ms: 1 for a good answer, 0 for
// none or a bad one, -1 when the write failed (nothing shown).
int RequestProduct(SentenceLink& link, bool old, Product& product);

// Which product request a connection sends: the track log download's sub-parameter chooses;
// the other functions (whose sub-parameter means something else) try the current request and
// then the old one.
enum class ProductRequest { Current, Old, Either };

// Opens the port (57600 baud) and asks for the product data in rounds (half the connection
// tries, at least one; at least 2 s apart): "Requesting product info (%)" with the rounds left.
// On success "Product data read", the product line "Flymaster <model>  SN<serial>  SW<firmware>",
// the block's names, a 200 ms pause, and 0. Otherwise -1 after "COM port write error" (caption
// "Requesting GPS product data"), "No valid response from GPS" (caption "Get GPS product data")
// or a stop ("Transfer aborted").
int ConnectFlymaster(SentenceLink& link, ProductRequest request, Product& product);

}  // namespace flymaster
