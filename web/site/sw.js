// Keeps the site in the browser so that the game starts and plays offline.
// The build writes the build's name and the file list: the name follows the
// files' contents, so a new build makes a new worker, which fetches the new
// files in the background, takes over the open pages (which go on with the
// build they started with and tell the player a new one is ready) and drops
// its own older cache. game.dat is not here: it stays in the page's
// IndexedDB, which no build touches.
const build = "@SITE_VERSION@";
const files = [
  "@SITE_FILES@",
];
// Caches belong to an origin, which may hold several copies of the site under
// their own paths: each keeps its caches under its own scope's name, and an
// update removes only those.
const scope = new URL(self.registration.scope);
const version = `${build} ${scope.pathname}`;
const ours = (name) => name.startsWith("quellon-") && name.endsWith(` ${scope.pathname}`);

self.addEventListener("install", (event) => {
  // What the cache holds the browser takes from it without starting the
  // worker, which would cost a visit more than the network does. An address
  // with a query (?seed=) still comes to the handler below.
  event.addRoutes?.({ condition: { urlPattern: new URLPattern({ pathname: `${scope.pathname}*`, search: "" }), requestMethod: "GET" },
                      source: { cacheName: version } });
  // Past the browser's HTTP cache: a worker of one build keeps that build's files.
  const requests = files.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil((async () => {
    const cache = await caches.open(version);
    await cache.addAll(requests);
    // The folder's address is index.html too, kept as it is so that the
    // routes find it, whether or not the host serves the folder's index.
    await cache.put("./", await cache.match("index.html"));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name === version) continue;
      // Builds before the scope was in the name: the one that holds this
      // scope's own address was this scope's.
      const older = /^quellon-[0-9a-f]+$/.test(name) && (await (await caches.open(name)).match(scope.href));
      if (ours(name) || older) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page opens with a query (?seed=, ?trace) or at its folder's address.
  const page = request.mode === "navigate" && (url.pathname === scope.pathname || url.pathname.endsWith("/index.html"));
  // A match by the cache's name, which never makes the cache again once an
  // update has dropped it.
  event.respondWith((async () => {
    const hit = await caches.match(page ? "index.html" : request, { cacheName: version, ignoreSearch: !page });
    return hit ?? fetch(request);
  })());
});
