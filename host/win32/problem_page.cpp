#include "host/win32/problem_page.hpp"

#include "host/texts.hpp"

namespace qovra::win32 {

namespace {

// The sentences use the Linux program's words, so the catalogues have them
// in every language.
std::string sentence_end(std::string text) {
  return as_sentence_end(std::move(text), translate_in("sentence end", "."));
}

std::string refused_certificate(const char* why) {
  return format_text(
      translate(
          "QovraChat cannot reach its service safely: the server's certificate was refused because %s."),
      translate(why));
}

std::string unreachable(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  const char* why = mark_text("the connection failed");
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
      why = mark_text("the server refused the connection");
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
      why = mark_text("the server did not answer in time");
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
      why = mark_text("the network cannot reach the server");
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      why = mark_text("the server's address cannot be found");
      break;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
      return refused_certificate(mark_text("it was issued for another site"));
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
      return refused_certificate(mark_text("it has expired"));
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
      return refused_certificate(mark_text("it has been revoked"));
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
      return refused_certificate(mark_text("it could not be checked"));
    default:
      break;
  }
  return sentence_end(
      format_text(translate("QovraChat cannot reach its service right now: %s"), translate(why)));
}

std::string crash_loop(COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      return translate(
          "QovraChat stopped reloading its service's page because the page's process crashed again and "
          "again.");
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return translate(
          "QovraChat stopped reloading its service's page because the page's process ran out of memory again "
          "and "
          "again.");
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return translate(
          "QovraChat stopped reloading its service's page because the page's process was ended again and "
          "again.");
    default:
      return translate(
          "QovraChat stopped reloading its service's page because the page's process ended again and again.");
  }
}

}  // namespace

const ProblemTexts& problem_texts() {
  static const ProblemTexts texts{
      {translate_in("language tag", "en"), translate("Try again"), translate("Trying again…"),
       [](unsigned long n) {
         return format_text(
             translate_plural("Trying again in %lu second, or as soon as the network is back.",
                              "Trying again in %lu seconds, or as soon as the network is back.", n),
             n);
       }},
      unreachable,
      crash_loop,
  };
  return texts;
}

}  // namespace qovra::win32
