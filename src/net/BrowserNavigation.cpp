#include "net/BrowserNavigation.h"

namespace net {
namespace {

// The form data joins a query the address already has as further pairs.
std::string WithQuery(const std::string& url, const std::string& encodedForm) {
  const size_t mark = url.find('?');
  if (mark == std::string::npos) return url + "?" + encodedForm;
  if (encodedForm.empty()) return url;
  const char last = url.back();
  return url + (last == '?' || last == '&' ? "" : "&") + encodedForm;
}

}  // namespace

BrowserNavigation MakeBrowserNavigation(const std::string& url, const std::string& method,
                                        const std::string& encodedForm) {
  BrowserNavigation nav;
  if (method == "POST") {
    nav.bNavigate = true;
    nav.bPost = true;
    nav.strUrl = url;
    nav.postData.assign(encodedForm.begin(), encodedForm.end());
    nav.strHeaders = "Content-Type:application/x-www-form-urlencoded\n\n";
  } else if (method == "GET") {
    nav.bNavigate = true;
    nav.strUrl = WithQuery(url, encodedForm);
  }
  return nav;
}

}  // namespace net
