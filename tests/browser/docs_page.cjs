// The page at /docs of the admin address in Chromium: it shows every tag of the document, takes
// the API token, and "Try it out" gets 200 from /version at the API address; the page loads
// nothing from anywhere but these two addresses.
//   node docs_page.cjs ADMIN_URL API_URL TOKEN TAG...
const { run, check } = require("./chromium.cjs");

const [admin, api, token, ...tags] = process.argv.slice(2);

run(async (page, requests) => {
  await page.goto(admin + "/docs");
  await page.waitForSelector(".opblock-tag", { timeout: 30000 });
  const shown = await page.$$eval(".opblock-tag", (nodes) => nodes.map((n) => n.getAttribute("data-tag")));
  check(JSON.stringify(shown) === JSON.stringify(tags), `tags shown: ${shown}, expected ${tags}`);

  await page.click("button.authorize");
  await page.fill(".modal-ux input[type=text]", token);
  await page.click(".modal-ux .auth-btn-wrapper button.authorize");
  await page.click(".modal-ux .auth-btn-wrapper button.btn-done");

  const operation = "#operations-service-version";
  await page.click(`${operation} .opblock-summary`);
  await page.click(`${operation} .try-out__btn`);
  await page.click(`${operation} .execute`);
  const status = await page.waitForSelector(`${operation} .live-responses-table tr.response .response-col_status`,
                                            { timeout: 30000 });
  const code = (await status.textContent()).trim();
  const body = await page.textContent(`${operation} .live-responses-table tr.response .response-col_description`);
  check(code === "200", `/version through the page: ${code} ${body}`);
  check(body.includes("1.14.0"), `/version's answer: ${body}`);
  check(requests.some((url) => url === api + "/version"), `no request to ${api}/version: ${requests}`);
  const elsewhere = requests.filter((url) => !url.startsWith(admin + "/") && !url.startsWith(api + "/"));
  check(elsewhere.length === 0, `requests elsewhere: ${elsewhere}`);
});
