#pragma once
// A process-wide service that the program installs at start-up and a test replaces for a while:
// the message box, the device tool's UI, its password store, the USB opener. One slot holds the
// installed object (not owned); without one the service's default answers.
//
//   platform::Installable<IMessageBox> gBox;
//   IMessageBox& AppMessageBox() { return gBox.Get(fallback); }
//   IMessageBox* SetAppMessageBox(IMessageBox* box) { return gBox.Install(box); }
//
//   platform::ScopedInstall<IMessageBox> scoped(SetAppMessageBox, &scripted);  // in a test

#include <atomic>

namespace platform {

template <typename T>
class Installable {
 public:
  // The installed object, or fallback when none is.
  T& Get(T& fallback) const {
    T* installed = fInstalled.load();
    return installed ? *installed : fallback;
  }
  // The installed object, or null.
  T* Installed() const { return fInstalled.load(); }
  // Installs item (null: none) and gives the one it replaces. Safe from any thread.
  T* Install(T* item) { return fInstalled.exchange(item); }

 private:
  std::atomic<T*> fInstalled{nullptr};
};

// Installs an object through its service's setter for the lifetime of this guard and puts the
// previous one back after.
template <typename T>
class ScopedInstall {
 public:
  using Setter = T* (*)(T*);
  ScopedInstall(Setter set, T* item) : fSet(set), fPrevious(set(item)) {}
  ~ScopedInstall() { fSet(fPrevious); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  Setter fSet;
  T* fPrevious;
};

}  // namespace platform
