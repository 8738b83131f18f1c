#include "devtool/access/LibusbDevice.h"

#include <libusb.h>

#include <cerrno>

namespace {

class LibusbDevice final : public UsbDevice {
 public:
  LibusbDevice(libusb_context* context, libusb_device_handle* handle, int interface, bool reattach,
               unsigned char interruptIn, unsigned char bulkIn, unsigned char bulkOut)
      : fContext(context),
        fHandle(handle),
        fInterface(interface),
        fReattach(reattach),
        fInterruptIn(interruptIn),
        fBulkIn(bulkIn),
        fBulkOut(bulkOut) {}
  ~LibusbDevice() override {
    libusb_release_interface(fHandle, fInterface);
    if (fReattach) libusb_attach_kernel_driver(fHandle, fInterface);
    libusb_close(fHandle);
    libusb_exit(fContext);
  }
  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  int ReadInterrupt(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Transfer(fInterruptIn, buffer.data(), buffer.size(), timeoutMs, true);
  }
  int ReadBulk(std::span<std::uint8_t> buffer, int timeoutMs) override {
    return Transfer(fBulkIn, buffer.data(), buffer.size(), timeoutMs, false);
  }
  int WriteBulk(std::span<const std::uint8_t> bytes, int timeoutMs) override {
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return Transfer(fBulkOut, const_cast<std::uint8_t*>(bytes.data()), bytes.size(), timeoutMs,
                    false);
  }
  int ApiVersion(std::uint32_t& version) override {
    const libusb_version* v = libusb_get_version();
    version = (std::uint32_t{v->major} << 16) | (std::uint32_t{v->minor} << 8) | v->micro;
    return 0;
  }
  int LastError() const override { return fError; }

 private:
  int Transfer(unsigned char endpoint, std::uint8_t* data, std::size_t length, int timeoutMs,
               bool interrupt) {
    const int size = static_cast<int>(length);
    const unsigned timeout = static_cast<unsigned>(timeoutMs > 0 ? timeoutMs : 1);
    const auto transfer = [&](int offset, int& transferred) {
      return interrupt ? libusb_interrupt_transfer(fHandle, endpoint, data + offset, size - offset,
                                                   &transferred, timeout)
                       : libusb_bulk_transfer(fHandle, endpoint, data + offset, size - offset,
                                              &transferred, timeout);
    };
    int transferred = 0;
    int r = transfer(0, transferred);
    int total = transferred;
    // Reads wait in short slices (UsbAccess.cpp): a slice that ends while the unit is in the
    // middle of a transfer got only its first packets, and the rest belongs to the same piece.
    const bool in = (endpoint & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
    while (in && r == LIBUSB_ERROR_TIMEOUT && transferred > 0 && total < size) {
      r = transfer(total, transferred);
      total += transferred;
    }
    if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) return total;
    fError = r;
    return -1;
  }

  libusb_context* fContext;
  libusb_device_handle* fHandle;
  int fInterface;
  bool fReattach;
  unsigned char fInterruptIn, fBulkIn, fBulkOut;
  int fError = 0;
};

struct Endpoints {
  int interface = -1;
  unsigned char interruptIn = 0, bulkIn = 0, bulkOut = 0;
};

// The first interface (alternate setting 0) that has all three endpoints.
bool FindEndpoints(libusb_device* device, Endpoints& found) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0 &&
      libusb_get_config_descriptor(device, 0, &config) != 0)
    return false;
  for (int i = 0; i < config->bNumInterfaces && found.interface < 0; ++i) {
    if (config->interface[i].num_altsetting < 1) continue;
    const libusb_interface_descriptor& alt = config->interface[i].altsetting[0];
    Endpoints e;
    for (int k = 0; k < alt.bNumEndpoints; ++k) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[k];
      const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
      const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
      if (type == LIBUSB_TRANSFER_TYPE_INTERRUPT && in) e.interruptIn = ep.bEndpointAddress;
      if (type == LIBUSB_TRANSFER_TYPE_BULK && in) e.bulkIn = ep.bEndpointAddress;
      if (type == LIBUSB_TRANSFER_TYPE_BULK && !in) e.bulkOut = ep.bEndpointAddress;
    }
    if (e.interruptIn && e.bulkIn && e.bulkOut) {
      e.interface = alt.bInterfaceNumber;
      found = e;
    }
  }
  libusb_free_config_descriptor(config);
  return found.interface >= 0;
}

}  // namespace

std::unique_ptr<UsbDevice> LibusbOpener::Open(std::uint16_t vendor, std::uint16_t product,
                                              int& error) {
  libusb_context* context = nullptr;
  if (const int r = libusb_init(&context); r != 0) {
    error = r;
    return nullptr;
  }
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  error = count < 0 ? static_cast<int>(count) : ENODEV;
  libusb_device_handle* handle = nullptr;
  Endpoints endpoints;
  bool reattach = false;
  for (ssize_t i = 0; i < count && !handle; ++i) {
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
    if (descriptor.idVendor != vendor || descriptor.idProduct != product) continue;
    if (!FindEndpoints(list[i], endpoints)) continue;
    if (const int r = libusb_open(list[i], &handle); r != 0) {
      error = r;
      handle = nullptr;
      continue;
    }
    reattach = libusb_kernel_driver_active(handle, endpoints.interface) == 1 &&
               libusb_detach_kernel_driver(handle, endpoints.interface) == 0;
    if (const int r = libusb_claim_interface(handle, endpoints.interface); r != 0) {
      error = r;
      if (reattach) libusb_attach_kernel_driver(handle, endpoints.interface);
      libusb_close(handle);
      handle = nullptr;
    }
  }
  if (count >= 0) libusb_free_device_list(list, 1);
  if (!handle) {
    libusb_exit(context);
    return nullptr;
  }
  error = 0;
  return std::make_unique<LibusbDevice>(context, handle, endpoints.interface, reattach,
                                        endpoints.interruptIn, endpoints.bulkIn, endpoints.bulkOut);
}

std::string LibusbOpener::ErrorText(int error) const {
  if (error == LIBUSB_ERROR_ACCESS) return kUsbPermissionText;
  if (error < 0) return libusb_strerror(error);
  return UsbDeviceOpener::ErrorText(error);
}
