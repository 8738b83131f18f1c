#include "devtool/protocols/DeviceTable.h"

#include "devtool/access/AccessTable.h"
#include "devtool/access/AccessTypes.h"
#include "devtool/access/FamilyCode.h"
#include "devtool/access/GpsAccess.h"
#include "devtool/protocols/ascent/AscentRoutines.h"
#include "devtool/protocols/brauniger/BraunigerRoutines.h"
#include "devtool/protocols/digifly/DigiflyRoutines.h"
#include "devtool/protocols/dsx/DsxRoutines.h"
#include "devtool/protocols/flymaster/FlymasterRoutines.h"
#include "devtool/protocols/garmin/GarminRoutines.h"
#include "devtool/protocols/graviter/GraviterRoutines.h"
#include "devtool/protocols/iqbasic/IqBasicRoutines.h"
#include "devtool/protocols/magellan/MagellanRoutines.h"
#include "devtool/protocols/mlr/MlrRoutines.h"
#include "devtool/protocols/mtk/MtkRoutines.h"
#include "devtool/protocols/syride/SyrideRoutines.h"
#include "devtool/protocols/topnav/TopNavRoutines.h"

#include <initializer_list>

namespace {

constexpr std::uint16_t Functions(std::initializer_list<int> functions) {
  std::uint16_t mask = 0;
  for (int f : functions) mask = static_cast<std::uint16_t>(mask | (1u << f));
  return mask;
}

using DL = FamilyLink;
namespace pt = protocol_type;
namespace fc = family_code;

constexpr DeviceFamily kFamilies[] = {
    {pt::kGarminSerial, "Garmin, serial", Functions({0, 1, 3, 6, 7}), fc::kGarmin, DL::Serial,
     garmin::SerialTransfer},
    {pt::kMlr, "MLR and Digifly Leonardo (MLR mode), NMEA", Functions({0, 1, 3}), fc::kMlr,
     DL::Serial, mlr::MlrTransfer},
    {pt::kTopNavigator, "Top Navigator (TNCM)", Functions({0, 1, 3}), fc::kTopNavigator,
     DL::Serial, topnav::TopNavTransfer},
    {pt::kLogIt, "LogIt and Tracklogger", Functions({1, 2, 4, 5}), fc::kLogIt, DL::Serial,
     mlr::LogItTransfer},
    {pt::kBrauniger, "Brauniger IQ-Compeo/Competino and Flytec 50xx/60xx",
     Functions({0, 1, 3, 7, 8, 9}), fc::kBrauniger, DL::Serial, brauniger::Transfer},
    {pt::kGraviter, "Graviter", Functions({1, 5}), fc::kGraviter, DL::Serial,
     graviter::GraviterTransfer},
    {pt::kMagellan, "Magellan", Functions({0, 1, 3}), fc::kMagellan, DL::Serial,
     magellan::MagellanTransfer},
    {pt::kXcTrainer, "XC Trainer", Functions({0, 1, 3}), fc::kTopNavigator, DL::Serial,
     topnav::TopNavTransfer},
    {pt::kGarminUsb, "Garmin, USB", Functions({0, 1, 3, 6, 7}), fc::kGarmin, DL::Usb,
     garmin::UsbTransfer},
    {pt::kTopNavigatorMxp, "Top Navigator, MXP protocol", Functions({1}), fc::kTopNavigator,
     DL::Serial, topnav::TopNavTransfer},
    {pt::kXcTrainerMxp, "XC Trainer, MXP protocol", Functions({1}), fc::kTopNavigator, DL::Serial,
     topnav::TopNavTransfer},
    {pt::kBraunigerAllTracks, "Brauniger/Flytec, all tracks in one run", Functions({1}),
     fc::kBrauniger, DL::Serial, brauniger::Transfer},
    {pt::kFlymaster, "Flymaster", Functions({0, 1, 3, 5, 9}), fc::kFlymaster, DL::Serial,
     flymaster::FlymasterTransfer},
    {pt::kDsx, "DSX", Functions({1, 5}), fc::kDsx, DL::Serial, dsx::DsxTransfer},
    {pt::kMlrFast, "MLR, fast mode", Functions({0, 1, 3}), fc::kMlr, DL::Serial,
     mlr::MlrTransfer},
    {pt::kMtk, "MTK/Pentagram loggers", Functions({1, 4}), fc::kMtk, DL::Serial,
     mtk::MtkTransfer},
    {pt::kIqBasic, "IQ Basic and Flytec 6015", Functions({0, 1, 3, 9}), fc::kIqBasic, DL::Serial,
     iqbasic::IqBasicTransfer},
    {pt::kDigifly, "Digifly Leonardo (new), Leonardo Pro, Digifly Air", Functions({0, 1, 3, 9}),
     fc::kDigifly, DL::Serial, digifly::DigiflyTransfer},
    {pt::kUnused, "not used", 0, fc::kNone, DL::None, nullptr},
    {pt::kAscent, "Ascent", Functions({1, 4, 9}), fc::kDigifly, DL::Serial,
     ascent::AscentTransfer},
    {pt::kSyride, "Syride", Functions({0, 1, 3, 9, 10}), fc::kSyride, DL::Hid,
     syride::SyrideTransfer},
};
static_assert(std::size(kFamilies) == kProtocolTypeCount, "one row per protocol type");

constexpr bool RowsInTypeOrder() {
  for (std::size_t i = 0; i < std::size(kFamilies); ++i)
    if (kFamilies[i].type != static_cast<int>(i)) return false;
  return true;
}
static_assert(RowsInTypeOrder(), "row i is protocol type i");

}  // namespace

std::span<const DeviceFamily> DeviceFamilies() { return kFamilies; }

const DeviceFamily* FindDeviceFamily(int type) {
  if (type < 0 || type >= kProtocolTypeCount) return nullptr;
  return &kFamilies[type];
}

int FamilyCodeOf(int protocolType) {
  const DeviceFamily* family = FindDeviceFamily(protocolType);
  return family ? family->familyCode : fc::kNone;
}

void InstallDeviceTable() {
  for (const DeviceFamily& family : kFamilies) {
    SetAccessFunctions(family.type, family.functions);
    if (!family.routine) continue;
    for (int function = 0; function < kAccessFunctionCount; ++function)
      if ((family.functions >> function) & 1u)
        SetTransferRoutine(function, family.type, family.routine);
  }
}
