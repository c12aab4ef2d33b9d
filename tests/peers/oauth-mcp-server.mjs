// An MCP server protected by OAuth, built only from the SDK's own parts: the
// resource server (McpServer behind requireBearerAuth, with the protected
// resource metadata of mcpAuthMetadataRouter) and, on a second port, its
// authorization server (mcpAuthRouter: metadata, dynamic registration and a
// PKCE-checked token endpoint). A tiny in-memory provider approves every
// authorization at once, insists on the resource indicator and issues
// short-lived access tokens with refresh tokens.
//
// Prints one line {"resource": "<MCP URL>", "issuer": "<AS URL>"} once both listen.
// POST <resource origin>/control with a JSON body steers it:
//   {"expireAccessTokens": true}   every access token issued so far stops working
//   {"refuseRefresh": true|false}  refresh grants fail with invalid_grant
//   {"rejectAllTokens": true|false} every access token is refused, even a fresh one
//   {"accessTokenSeconds": n}      lifetime of the access tokens issued next
// GET <resource origin>/control returns the counters (tokens issued, refreshes, MCP requests and their statuses).
import express from 'express';
import { randomUUID } from 'node:crypto';
import { McpServer } from '@modelcontextprotocol/sdk/server/mcp.js';
import { StreamableHTTPServerTransport } from '@modelcontextprotocol/sdk/server/streamableHttp.js';
import { mcpAuthRouter, mcpAuthMetadataRouter, createOAuthMetadata, getOAuthProtectedResourceMetadataUrl } from '@modelcontextprotocol/sdk/server/auth/router.js';
import { requireBearerAuth } from '@modelcontextprotocol/sdk/server/auth/middleware/bearerAuth.js';
import { InvalidGrantError, InvalidTargetError, InvalidTokenError } from '@modelcontextprotocol/sdk/server/auth/errors.js';
import { z } from 'zod';

const host = '127.0.0.1';
const listen = app => new Promise(resolve => { const s = app.listen(0, host, () => resolve(s)); });

const state = {
  clients: new Map(),
  codes: new Map(),          // code → {clientId, challenge, redirectUri, resource}
  accessTokens: new Map(),   // token → {clientId, expiresAt (ms), resource}
  refreshTokens: new Map(),  // token → {clientId, resource}
  refuseRefresh: false,
  rejectAllTokens: false,
  accessTokenSeconds: 3600,
  counters: { authorizations: 0, codeExchanges: 0, refreshes: 0, refusedRefreshes: 0, mcpRequests: 0, mcpStatuses: [] },
};

const asApp = express();
const asServer = await listen(asApp);
const issuer = new URL(`http://${host}:${asServer.address().port}/`);
const rsApp = express();
const rsServer = await listen(rsApp);
const resource = new URL(`http://${host}:${rsServer.address().port}/mcp`);

function issueTokens(clientId) {
  const access = `at-${randomUUID()}`;
  const refresh = `rt-${randomUUID()}`;
  state.accessTokens.set(access, { clientId, expiresAt: Date.now() + state.accessTokenSeconds * 1000, resource: resource.href });
  state.refreshTokens.set(refresh, { clientId, resource: resource.href });
  return { access_token: access, token_type: 'Bearer', expires_in: state.accessTokenSeconds, refresh_token: refresh };
}

function checkResource(given) {
  if (!given || given.href !== resource.href) throw new InvalidTargetError(`resource must be ${resource.href}`);
}

const provider = {
  clientsStore: {
    getClient: id => state.clients.get(id),
    registerClient: client => { state.clients.set(client.client_id, client); return client; },
  },
  async authorize(client, params, res) {
    checkResource(params.resource);
    state.counters.authorizations += 1;
    const code = `code-${randomUUID()}`;
    state.codes.set(code, { clientId: client.client_id, challenge: params.codeChallenge, redirectUri: params.redirectUri });
    const back = new URL(params.redirectUri);
    back.searchParams.set('code', code);
    if (params.state !== undefined) back.searchParams.set('state', params.state);
    res.redirect(302, back.href);
  },
  async challengeForAuthorizationCode(client, code) {
    const entry = state.codes.get(code);
    if (!entry || entry.clientId !== client.client_id) throw new InvalidGrantError('unknown code');
    return entry.challenge;
  },
  async exchangeAuthorizationCode(client, code, _verifier, redirectUri, given) {
    const entry = state.codes.get(code);
    if (!entry || entry.clientId !== client.client_id) throw new InvalidGrantError('unknown code');
    if (redirectUri !== entry.redirectUri) throw new InvalidGrantError('redirect_uri differs');
    checkResource(given);
    state.codes.delete(code);
    state.counters.codeExchanges += 1;
    return issueTokens(client.client_id);
  },
  async exchangeRefreshToken(client, refreshToken, _scopes, given) {
    state.counters.refreshes += 1;
    const entry = state.refreshTokens.get(refreshToken);
    if (state.refuseRefresh || !entry || entry.clientId !== client.client_id) {
      state.counters.refusedRefreshes += 1;
      throw new InvalidGrantError('refresh refused');
    }
    checkResource(given);
    state.refreshTokens.delete(refreshToken);
    return issueTokens(client.client_id);
  },
  async verifyAccessToken(token) {
    const entry = state.accessTokens.get(token);
    if (state.rejectAllTokens || !entry || entry.expiresAt <= Date.now()) throw new InvalidTokenError('token expired or unknown');
    return { token, clientId: entry.clientId, scopes: [], expiresAt: Math.floor(entry.expiresAt / 1000), resource: new URL(entry.resource) };
  },
};

const noLimit = { rateLimit: false };
asApp.use(mcpAuthRouter({
  provider, issuerUrl: issuer, resourceServerUrl: resource, scopesSupported: ['mcp:tools'],
  authorizationOptions: noLimit, tokenOptions: noLimit, clientRegistrationOptions: noLimit,
}));

rsApp.use(mcpAuthMetadataRouter({
  oauthMetadata: createOAuthMetadata({ provider, issuerUrl: issuer, scopesSupported: ['mcp:tools'] }),
  resourceServerUrl: resource, scopesSupported: ['mcp:tools'], resourceName: 'oauth peer',
}));

rsApp.post('/control', express.json(), (req, res) => {
  const b = req.body ?? {};
  if (b.expireAccessTokens) for (const entry of state.accessTokens.values()) entry.expiresAt = 0;
  if (typeof b.refuseRefresh === 'boolean') state.refuseRefresh = b.refuseRefresh;
  if (typeof b.rejectAllTokens === 'boolean') state.rejectAllTokens = b.rejectAllTokens;
  if (typeof b.accessTokenSeconds === 'number') state.accessTokenSeconds = b.accessTokenSeconds;
  res.json(state.counters);
});
rsApp.get('/control', (_req, res) => res.json(state.counters));

// Counts every MCP request and the status it got, the refused ones included.
rsApp.use('/mcp', (req, res, next) => {
  state.counters.mcpRequests += 1;
  res.on('finish', () => state.counters.mcpStatuses.push(res.statusCode));
  next();
});
rsApp.use('/mcp', requireBearerAuth({
  verifier: provider,
  resourceMetadataUrl: getOAuthProtectedResourceMetadataUrl(resource),
  expectedResource: resource,
}));

rsApp.post('/mcp', express.json(), async (req, res) => {
  const server = new McpServer({ name: 'oauth-peer', version: '1.0.0' });
  server.registerTool('whoami', {
    description: 'Says which client the token belongs to',
    inputSchema: {},
    annotations: { readOnlyHint: true },
  }, async (_args, extra) => ({ content: [{ type: 'text', text: `client ${extra.authInfo?.clientId}` }] }));
  server.registerTool('echo', {
    description: 'Echoes the message',
    inputSchema: { message: z.string() },
  }, async ({ message }) => ({ content: [{ type: 'text', text: `Echo: ${message}` }] }));
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on('close', () => { transport.close(); server.close(); });
  await server.connect(transport);
  await transport.handleRequest(req, res, req.body);
});

process.stdout.write(JSON.stringify({ resource: resource.href, issuer: issuer.href }) + '\n');
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
