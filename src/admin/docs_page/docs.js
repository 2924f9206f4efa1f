// Swagger UI on the document of this admin address. No validator badge (it would send the document
// to a server elsewhere); plain-text bodies go as they are typed.
window.ui = SwaggerUIBundle({
  url: "/openapi.json",
  dom_id: "#swagger-ui",
  validatorUrl: null,
  deepLinking: true,
  displayOperationId: true,
  tryItOutEnabled: false,
});
