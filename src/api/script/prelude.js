// The objects every rule script sees: the bridge to the host and the helpers built on it.
// __K_MSG, __K_MSG_CONSOLE, __K_LOAD and __K_RANDOM are installed by the engine before this runs.
window = globalThis;

(() => {
  const send = (...message) => __K_MSG(message);

  globalThis.crypto = {
    getRandomValues(array) {
      __K_RANDOM(array);
      return array;
    },
  };

  // The libraries load on first touch, so that an engine starts in a fraction of a millisecond.
  for (const [name, library] of [["CryptoJS", "CryptoJS"], ["Zlib", "unzip"], ["pako", "pako"], ["cheerio", "cheerio"]]) {
    Object.defineProperty(globalThis, name, {
      configurable: true,
      enumerable: false,
      get() {
        delete globalThis[name];
        __K_LOAD(library);
        return globalThis[name];
      },
      set(value) {
        delete globalThis[name];
        globalThis[name] = value;
      },
    });
  }

  globalThis.RSAPadding = { NoPadding: "RSA", PKCS1: "RSA/PKCS1", OAEP: "RSA/OAEP" };

  globalThis.cookie = {
    getCookie: (url) => send("cookie::getCookie", url),
    getCookieByKey: (url, key) => send("cookie::getCookieByKey", url, key),
    removeCookie: (url) => send("cookie::removeCookie", url),
  };

  globalThis.console = {
    log: (...args) => __K_MSG_CONSOLE(["log", ...args]),
    warn: (...args) => __K_MSG_CONSOLE(["warn", ...args]),
    error: (...args) => __K_MSG_CONSOLE(["error", ...args]),
  };

  const utf8Units = (units) => {
    let out = "";
    for (const c of units) {
      if (c < 128) {
        out += String.fromCharCode(c);
      } else if (c < 2048) {
        out += String.fromCharCode((c >> 6) | 192, (c & 63) | 128);
      } else {
        out += String.fromCharCode((c >> 12) | 224, ((c >> 6) & 63) | 128, (c & 63) | 128);
      }
    }
    return out;
  };
  const utf8Bytes = (codes) => {
    let out = "";
    for (let i = 0; i < codes.length; ) {
      const c = codes[i];
      if (c < 128) {
        out += String.fromCharCode(c);
        i += 1;
      } else if (c > 191 && c < 224) {
        out += String.fromCharCode(((c & 31) << 6) | (codes[i + 1] & 63));
        i += 2;
      } else {
        out += String.fromCharCode(((c & 15) << 12) | ((codes[i + 1] & 63) << 6) | (codes[i + 2] & 63));
        i += 3;
      }
    }
    return out;
  };
  const codesOf = (text) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i));
  const hex = (algorithm) => (str) => CryptoJS[algorithm](str).toString();

  globalThis.tools = {
    utf8Encode: (string) => utf8Units(codesOf(string.replace(/\r\n/g, "\n"))),
    utf8Decode: (utftext) => utf8Bytes(codesOf(utftext)),
    utf8EncodeWithArray: (bytes) => utf8Units(Array.from(bytes)),
    utf8DecodeWithArray: (bytes) => utf8Bytes(Array.from(bytes)),
    md5Encode: hex("MD5"),
    base64Encode: (str) => CryptoJS.enc.Base64.stringify(CryptoJS.enc.Utf8.parse(str)),
    base64Decode: (str) => CryptoJS.enc.Base64.parse(str).toString(CryptoJS.enc.Utf8),
    sha1Encode: hex("SHA1"),
    sha224Encode: hex("SHA224"),
    sha256Encode: hex("SHA256"),
    sha348Encode: hex("SHA384"),
    sha512Encode: hex("SHA512"),
    ripemd160Encode: hex("RIPEMD160"),
    xpathSelector: (html, expression) => send("xpathSelector", html, expression),
    cssSelector: (html, expression) => send("cssSelector", html, expression),
    httpServer: (content, suffix) => send("httpServer", content, suffix),
    httpRequest: (url) => send("httpRequest", url),
    http: {
      get: (url, headers = {}) => tools.httpRequest({ url, headers }),
      post: (url, body, headers = {}) => {
        const named = Object.keys(headers).some((key) => key.toLowerCase() === "content-type");
        if (!named) {
          if (typeof body === "string") {
            headers["content-type"] = body.includes("=") ? "application/x-www-form-urlencoded" : "application/json";
          } else {
            body = JSON.stringify(body);
            headers["content-type"] = "application/json";
          }
        }
        return tools.httpRequest({ url, body, method: "POST", headers });
      },
    },
    rsaEncrypt: (body, key, algorithm) => send("rsaEncrypt", body, key, algorithm),
    rsaDecrypt: (body, key, algorithm) => send("rsaDecrypt", body, key, algorithm),
    rsaEncryptWithPrivate: (body, key, algorithm) => send("rsaEncryptWithPrivate", body, key, algorithm),
    rsaDecryptWithPublic: (body, key, algorithm) => send("rsaDecryptWithPublic", body, key, algorithm),
    getCache: (key) => send("getCache", key),
    setCache: (key, value) => send("setCache", key, value),
    // The host reads the archive; the callback picks the entry here, in archive order.
    // The callback chooses by name; only the chosen entry is unpacked.
    zipDecode: async (bytes, callback, password) => {
      const entries = await send("zipDecode", bytes, null, password);
      for (const entry of entries) {
        const answer = await callback(entry.name, entry.isFile);
        if (typeof answer === "string" && answer === entry.name)
          return await send("zipDecode", bytes, null, password, entry.index);
      }
      return null;
    },
    sleep: (sec) => send("sleep", sec),
    toast: (msg) => send("toast", msg),
    t2s: (text) => send("t2s", text),
    s2t: (text) => send("s2t", text),
    startBrowser: (url, jsCode) => send("startBrowser", url, jsCode),
    getVerificationCode: (url, title) => send("getVerificationCode", url, title),
  };
})();
