#include "host/win32/problem_texts.hpp"

namespace qovra::win32 {

namespace {

std::string unreachable(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const char* why = "the connection failed";
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      why = "the server refused the connection";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
      why = "the server did not answer in time";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
      why = "the network cannot reach the server";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      why = "the server's address cannot be found";
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
      return "QovraChat cannot reach its service safely: the server's certificate was refused because it was "
             "issued for another site.";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
      return "QovraChat cannot reach its service safely: the server's certificate was refused because it has "
             "expired.";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
      return "QovraChat cannot reach its service safely: the server's certificate was refused because it has "
             "been revoked.";
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
      return "QovraChat cannot reach its service safely: the server's certificate was refused because it could "
             "not be checked.";
    default:
      break;
  }
  return as_sentence_end(std::string("QovraChat cannot reach its service right now: ") + why, ".");
}

std::string crash_loop(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      return "QovraChat stopped reloading its service's page because the page's process crashed again and again.";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return "QovraChat stopped reloading its service's page because the page's process ran out of memory again "
             "and again.";
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return "QovraChat stopped reloading its service's page because the page's process was ended again and "
             "again.";
    default:
      return "QovraChat stopped reloading its service's page because the page's process ended again and again.";
  }
}

}  // namespace

const ProblemTexts& problem_texts() {
  static const ProblemTexts texts{
      {"en", "Try again", "Trying again\u2026",
       [](unsigned long n) {
         return "Trying again in " + std::to_string(n) + (n == 1 ? " second" : " seconds") +
                ", or as soon as the network is back.";
       }},
      unreachable,
      crash_loop,
  };
  return texts;
}

}  // namespace qovra::win32
