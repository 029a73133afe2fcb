/*
 * Turns a result code into its symbolic name and a readable sentence by a linear search through
 * one constant table. The two strings passed in are written only when the code is found, so a text
 * put there beforehand serves as the fallback for an unknown code. The table is built at compile
 * time and never written to, so lookups share no changing state and need no set-up call.
 */
#include "library/d3d/d3d11/D3DResultText.h"

#include <cstdint>

namespace QEL {

namespace {

// One row of the table. Both texts are string literals, which live as long as the program, so
// plain pointers suffice and nothing is freed.
struct ResultText {
  // Unsigned so that failure codes, whose top bit is set, can be written as plain hexadecimal:
  // 0x80004005 does not fit a signed 32-bit value, and brace initialisation would reject the
  // narrowing.
  std::uint32_t code;
  const char16_t* name;
  const char16_t* message;
};

// Codes must be unique, since the search stops at the first match and a second row with the same
// code would never be reached. The order of the rows does not change the result.
constexpr ResultText kResultTexts[] = {
    {0x00000000u, u"S_OK", u"OK"},
    {0x00000001u, u"S_FALSE", u"Failed"},
    {0x80004001u, u"E_NOTIMPL", u"Not implemented."},
    {0x80004002u, u"E_NOINTERFACE", u"No object interface is available."},
    {0x80004005u, u"E_FAIL", u"An undetermined error occurred inside the Direct3D subsystem."},
    {0x8007000Eu, u"E_OUTOFMEMORY", u"Direct3D could not allocate sufficient memory to complete the call."},
    {0x80070057u, u"E_INVALIDARG", u"An invalid parameter was passed to the returning function."},
    {0x887A0001u, u"DXGI_ERROR_INVALID_CALL",
     u"The application made a call that is invalid. Either the parameters of the call or the state of some object "
     u"was incorrect."},
    {0x887A0002u, u"DXGI_ERROR_NOT_FOUND", u"The object was not found."},
    {0x887A0003u, u"DXGI_ERROR_MORE_DATA", u"The caller did not supply a sufficiently large buffer."},
    {0x887A0004u, u"DXGI_ERROR_UNSUPPORTED", u"The requested functionality is not supported by the device or the driver."},
    {0x887A0005u, u"DXGI_ERROR_DEVICE_REMOVED",
     u"The GPU device instance has been suspended. Use GetDeviceRemovedReason to determine the appropriate action."},
    {0x887A0006u, u"DXGI_ERROR_DEVICE_HUNG",
     u"The GPU will not respond to more commands, most likely because of an invalid command passed by the calling "
     u"application."},
    {0x887A0007u, u"DXGI_ERROR_DEVICE_RESET",
     u"The GPU will not respond to more commands, most likely because some other application submitted invalid "
     u"commands."},
    {0x887A000Au, u"DXGI_ERROR_WAS_STILL_DRAWING",
     u"The GPU was busy at the moment when the call was made, and the call was neither executed nor scheduled."},
    {0x887A000Bu, u"DXGI_ERROR_FRAME_STATISTICS_DISJOINT",
     u"An event (such as power cycle) interrupted the gathering of presentation statistics."},
    {0x887A000Cu, u"DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE",
     u"Full screen mode could not be achieved because the specified output was already in use."},
    {0x887A0020u, u"DXGI_ERROR_DRIVER_INTERNAL_ERROR",
     u"An internal issue prevented the driver from carrying out the specified operation."},
    {0x887A0021u, u"DXGI_ERROR_NONEXCLUSIVE",
     u"A global counter resource was in use, and the specified counter cannot be used by this Direct3D device at "
     u"this time."},
    {0x887A0022u, u"DXGI_ERROR_NOT_CURRENTLY_AVAILABLE",
     u"A resource is not available at the time of the call, but may become available later."},
    {0x887A0023u, u"DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED",
     u"The application's remote device has been removed due to session disconnect or network disconnect."},
    {0x887A0024u, u"DXGI_ERROR_REMOTE_OUTOFMEMORY",
     u"The device has been removed during a remote session because the remote computer ran out of memory."},
    {0x887A0026u, u"DXGI_ERROR_ACCESS_LOST", u"The keyed mutex was abandoned."},
    {0x887A0027u, u"DXGI_ERROR_WAIT_TIMEOUT", u"The timeout value has elapsed and the resource is not yet available."},
    {0x887A0028u, u"DXGI_ERROR_SESSION_DISCONNECTED",
     u"The output duplication has been turned off because the Windows session ended or was disconnected."},
    {0x887A0029u, u"DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE",
     u"The DXGI output (monitor) to which the swap chain content was restricted, has been disconnected or changed."},
    {0x887A002Au, u"DXGI_ERROR_CANNOT_PROTECT_CONTENT",
     u"DXGI is unable to provide content protection on the swap chain."},
    {0x887A002Bu, u"DXGI_ERROR_ACCESS_DENIED",
     u"The application is trying to use a resource to which it does not have the required access privileges."},
    {0x887A002Cu, u"DXGI_ERROR_NAME_ALREADY_EXISTS",
     u"The application is trying to create a shared handle using a name that is already associated with some other "
     u"resource."},
};

// Ties the table to its expected number of rows, so a row added or dropped stops the build until
// the number here is changed as well.
static_assert(sizeof(kResultTexts) / sizeof(kResultTexts[0]) == 29);

}  // namespace

void GetResultText(HRESULT code, String& name, String& message) {
  for (const ResultText& entry : kResultTexts) {
    // HRESULT is a signed 32-bit type, so a failure code arrives negative. The cast maps it back
    // to the unsigned pattern in the table: -2147467259 becomes 0x80004005 and matches E_FAIL.
    if (entry.code != static_cast<std::uint32_t>(code)) continue;
    name = entry.name;
    message = entry.message;
    return;
  }
}

}  // namespace QEL
