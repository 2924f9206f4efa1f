// A browser app's page on another origin calls the service in Chromium: from an origin listed in
// cors_origins both calls succeed (a GET and a POST, each with the token, so each after a
// preflight); from an origin not listed the browser refuses them.
//   node cors_page.cjs API_URL TOKEN LISTED_PORT UNLISTED_PORT
const http = require("node:http");
const { run, check } = require("./chromium.cjs");

const [api, token, listedPort, unlistedPort] = process.argv.slice(2);

// The app's page: an empty document on 127.0.0.1:port.
function serve(port) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end("<!DOCTYPE html><title>app</title>");
  });
  return new Promise((resolve) => server.listen(Number(port), "127.0.0.1", () => resolve(server)));
}

// The two calls from the page, each "<status> <body>" or the browser's refusal.
function calls(page) {
  return page.evaluate(async ([api, token]) => {
    const call = async (path, init) => {
      try {
        const answer = await fetch(api + path, init);
        return `${answer.status} ${await answer.text()}`;
      } catch (error) {
        return `refused: ${error}`;
      }
    };
    const auth = { Authorization: "Bearer " + token };
    return [
      await call("/version", { headers: auth }),
      await call("/get_user", { method: "POST", headers: { ...auth, "Content-Type": "text/plain" }, body: "1" }),
    ];
  }, [api, token]);
}

run(async (page) => {
  const servers = [await serve(listedPort), await serve(unlistedPort)];
  try {
    await page.goto(`http://127.0.0.1:${listedPort}/`);
    const listed = await calls(page);
    check(listed[0] === '200 {"success":true,"message":null,"data":"1.14.0"}', `listed origin, /version: ${listed[0]}`);
    check(listed[1].startsWith('200 {"success":true,"message":null,"data":{"first_name":'),
          `listed origin, /get_user: ${listed[1]}`);
    await page.goto(`http://127.0.0.1:${unlistedPort}/`);
    const unlisted = await calls(page);
    check(unlisted.every((c) => c.startsWith("refused: TypeError")), `unlisted origin: ${unlisted}`);
  } finally {
    for (const server of servers) server.close();
  }
});
