// Keeps the site in the browser so that the game starts and plays offline.
// The build writes the cache name and the file list: the name follows the
// files' contents, so a new build makes a new worker, which fetches the new
// files, takes over the open pages and drops the old cache. game.dat is not
// here: it stays in the page's IndexedDB, which no build touches.
const version = "@SITE_VERSION@";
const files = [
  "@SITE_FILES@",
];

self.addEventListener("install", (event) => {
  // What the cache holds the browser takes from it without starting the
  // worker, which would cost a visit more than the network does. An address
  // with a query (?seed=) still comes to the handler below.
  const scope = new URL(self.registration.scope).pathname;
  event.addRoutes?.({ condition: { urlPattern: new URLPattern({ pathname: `${scope}*`, search: "" }), requestMethod: "GET" },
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
      if (name.startsWith("quellon-") && name !== version) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page opens with a query (?seed=, ?trace) or at its folder's address.
  const page = request.mode === "navigate" && (url.pathname === scope.pathname || url.pathname.endsWith("/index.html"));
  event.respondWith((async () => {
    const cache = await caches.open(version);
    const hit = page ? await cache.match("index.html") : await cache.match(request, { ignoreSearch: true });
    return hit ?? fetch(request);
  })());
});
