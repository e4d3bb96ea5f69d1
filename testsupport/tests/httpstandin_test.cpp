/*
 * Drives HttpStandIn over real connections with libcurl and checks both ends: what the client got
 * back and what the server recorded. Tests that need answers register them by path with
 * setResponse, then send blocking POSTs through one shared helper. Timeouts and dropped
 * connections come back as curl codes in its result, so a test can expect them.
 */
#include "testsupport/httpstandin.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <thread>

namespace {
struct CurlResult
{
    // Tells only how the transfer went: an HTTP error such as 404 still gives CURLE_OK, as
    // CURLOPT_FAILONERROR is not set. The status stays 0 when no response arrived.
    CURLcode code;
    long status = 0;
    std::string body;
};

CurlResult post(const std::string &url, const std::string &body, long timeoutMs = 5000)
{
    CURL *curl = curl_easy_init();
    CurlResult r{};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"urn:sap-com:document:sap:rfc:functions\"");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // curl keeps this pointer without copying, so `body` must live until the transfer ends; its
    // length is taken up to the first NUL.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning anything but the size received would abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *p, size_t size, size_t n, void *out) {
            static_cast<std::string *>(out)->append(p, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    r.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}
} // namespace

TEST(HttpStandIn, RecordsPostWithBodyAndSoapAction)
{
    HttpStandIn server;
    server.setResponse("/sap/i004", {200, "<ok/>"});
    const CurlResult r = post(server.url("/sap/i004?sap-client=300"), "<Envelope>ação</Envelope>");
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "<ok/>");

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/sap/i004");
    EXPECT_EQ(reqs[0].query.find("sap-client")->second, "300");
    EXPECT_EQ(reqs[0].body, "<Envelope>ação</Envelope>");
    EXPECT_EQ(reqs[0].header("soapaction"), "\"urn:sap-com:document:sap:rfc:functions\"");

    EXPECT_EQ(post(server.url("/unknown"), "x").status, 404);
}

TEST(HttpStandIn, AnswersSlowlyOrDropsTheConnection)
{
    HttpStandIn server;
    HttpStandIn::Response slow{200, "<late/>"};
    // Lies between the two client timeouts below: 300 ms gives up first, 60000 ms outlasts it.
    slow.delay = std::chrono::milliseconds(1500);
    server.setResponse("/slow", slow);
    HttpStandIn::Response dropped{200, "<never/>"};
    dropped.dropConnection = true;
    server.setResponse("/drop", dropped);

    EXPECT_EQ(post(server.url("/slow"), "x", 300).code, CURLE_OPERATION_TIMEDOUT);
    const CurlResult patient = post(server.url("/slow"), "x", 60000);
    EXPECT_EQ(patient.code, CURLE_OK);
    EXPECT_EQ(patient.body, "<late/>");

    const CurlResult d = post(server.url("/drop"), "x");
    EXPECT_NE(d.code, CURLE_OK);
    EXPECT_NE(d.body, "<never/>");
}

TEST(HttpStandIn, HeldAnswersWaitForTheRelease)
{
    HttpStandIn server;
    server.setResponse("/held", {200, "<ok/>"});
    server.hold();
    CurlResult held{};
    std::thread client([&] { held = post(server.url("/held"), "x", 60000); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Releasing before the request has arrived would test nothing, so poll for it, with a limit
    // that keeps a failure from hanging the run.
    while (server.waiting() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.waiting(), 1);
    EXPECT_EQ(server.requests().size(), 1u); // recorded before it waits
    EXPECT_EQ(post(server.url("/held"), "y", 300).code, CURLE_OPERATION_TIMEDOUT);
    server.release();
    // The thread writes `held` by reference, so it may be read only after the join.
    client.join();
    EXPECT_EQ(held.code, CURLE_OK);
    EXPECT_EQ(held.body, "<ok/>");
    EXPECT_EQ(post(server.url("/held"), "z").body, "<ok/>");
}

TEST(HttpStandIn, StopsWhenDestroyedRightAfterStart)
{
    const auto start = std::chrono::steady_clock::now();
    // Each pass builds and destroys a server at once; 50 within 10 s allows 200 ms each on
    // average.
    for (int i = 0; i < 50; ++i)
        HttpStandIn unused;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
