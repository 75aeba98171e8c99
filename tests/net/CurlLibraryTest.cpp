/*
 * Exercises loading libcurl at run time, once as the system library and once under a name that
 * cannot be found. In the second case the functions must stay callable and report failure
 * themselves.
 */
#include "net/CurlLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(CurlLibrary, LoadsTheSystemLibraryAtFirstUse) {
  const net::CCurlLibrary& curl = net::CCurlLibrary::Get();
  ASSERT_TRUE(curl.Loaded()) << curl.Error();
  EXPECT_TRUE(curl.Error().empty());
  EXPECT_EQ(&curl, &net::CCurlLibrary::Get());  // once
  // The resolved functions are libcurl's own.
  EXPECT_STREQ(curl.easy_strerror(CURLE_COULDNT_CONNECT), "Couldn't connect to server");
  CURL* h = curl.easy_init();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(curl.easy_setopt(h, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
  // No transfer has run, so libcurl reports 0; starting from -1 proves the value was written.
  long code = -1;
  EXPECT_EQ(curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code), CURLE_OK);
  EXPECT_EQ(code, 0);
  curl.easy_cleanup(h);
  curl_slist* list = curl.slist_append(nullptr, "X-A: 1");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->data, "X-A: 1");
  curl.slist_free_all(list);
}

TEST(CurlLibrary, AMissingLibrarySaysWhyAndEveryRequestFails) {
  // Built directly instead of through Get(), so the shared instance is not involved.
  const auto curl = std::make_unique<net::CCurlLibrary>("libcurl-missing.so.99");
  EXPECT_FALSE(curl->Loaded());
  EXPECT_NE(curl->Error().find("libcurl-missing.so.99"), std::string::npos) << curl->Error();
  EXPECT_EQ(curl->easy_init(), nullptr);
  EXPECT_EQ(curl->slist_append(nullptr, "X-A: 1"), nullptr);
  EXPECT_EQ(curl->easy_perform(nullptr), CURLE_FAILED_INIT);
  EXPECT_STREQ(curl->easy_strerror(CURLE_OUT_OF_MEMORY), "Out of memory");
  // A failed easy_init or slist_append leaves the caller with null, so both cleanups must accept
  // it.
  curl->easy_cleanup(nullptr);
  curl->slist_free_all(nullptr);
}

}  // namespace
